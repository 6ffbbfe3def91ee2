// lunavel-replay --video: one run with a video: the frames come from an input or from tracking the video, and the run
// is shown on the video (preview) and on one page (report.html).
#ifndef LUNAVEL_REPLAY_VIDEO_COMMAND_H
#define LUNAVEL_REPLAY_VIDEO_COMMAND_H

#include "Options.h"
#include "read/Input.h"
#include "read/VideoTracking.h"
#include "run/RunTuning.h"
#include "run/Runner.h"

namespace lunavel::replay {

// The sizes a stream paired with this video uses: the EIS input and output default to the video's size, the
// tracking size to the EIS input's, unless the command line gives them.
Geometry videoGeometry(const Options& options, const VideoInfo& video);

// Returns the exit status; throws VideoError, InputError, RunError or OutputError on failure. COMPARE is the
// --compare-tuning file's tuning.
int runVideoCommand(const Options& options, const RunConfig& config, const RunTuning& compare);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_VIDEO_COMMAND_H
