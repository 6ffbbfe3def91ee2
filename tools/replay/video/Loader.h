// The tool's side of the video module: the one place that loads lunavel-replay-video.so (on first use) and calls
// into it. Without the module every call but the first two throws VideoError.
#ifndef LUNAVEL_REPLAY_VIDEO_LOADER_H
#define LUNAVEL_REPLAY_VIDEO_LOADER_H

#include <string>

#include "read/Input.h"
#include "read/VideoTracking.h"
#include "write/Preview.h"

namespace lunavel::replay {

// Whether this build reads and writes video, and if not, why.
bool videoBuiltIn();
std::string videoNotBuiltInMessage();

// Opens the file and decodes its first frame.
VideoInfo probeVideo(const std::string& path);

// Tracks through the whole video. The tracking input is the video's size; the EIS sizes come from
// `geometry` (the caller sets them to the video's size unless told otherwise). Frames before the start
// frame, and frames where the tracker or detector fails, are frames without subject (centre (0, 0)).
TrackedVideo trackVideo(const std::string& path, const TrackRequest& request, const Geometry& geometry, bool progress);

// Writes FOLDER/preview.mp4 (H.264: libx264 through FFmpeg's libraries when built with them, else OpenCV's
// writer), or FOLDER/preview.webm (VP8) when neither has an H.264 encoder, under a temporary name renamed into
// place when complete. Throws VideoError naming the file and the cause
// (a video that ends before the replay does, a folder that cannot be written).
PreviewFile writePreview(const PreviewRequest& request);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_VIDEO_LOADER_H
