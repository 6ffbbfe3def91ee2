// Video support lives in a module of its own, lunavel-replay-video.so, which links OpenCV and FFmpeg; the tool
// loads it on first use, so that runs without video neither load those libraries nor pay their start-up time
// and memory. This header is the one contract between the two sides.
#ifndef LUNAVEL_REPLAY_VIDEO_BACKEND_H
#define LUNAVEL_REPLAY_VIDEO_BACKEND_H

#include <string>

#include "read/VideoTracking.h"
#include "write/Preview.h"

namespace lunavel::replay {

struct VideoBackend {
    VideoInfo (*probe)(const std::string& path);
    TrackedVideo (*track)(const std::string& path, const TrackRequest& request, const Geometry& geometry,
                          bool progress);
    PreviewFile (*preview)(const PreviewRequest& request);
};

// The module's one exported function, returning its backend.
#define LUNAVEL_REPLAY_VIDEO_ENTRY "lunavelReplayVideoBackend"

// The tool's side is video/Loader.h.

// The module's side (video/*.cpp).
VideoInfo probeVideoFile(const std::string& path);
TrackedVideo trackVideoFile(const std::string& path, const TrackRequest& request, const Geometry& geometry,
                            bool progress);
PreviewFile writePreviewFile(const PreviewRequest& request);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_VIDEO_BACKEND_H
