// The preview video: one frame per replayed frame, side by side the whole video frame with the tracker's box
// and the returned window drawn on it, and the window cut out and scaled as the viewer of the stream sees it.
#ifndef LUNAVEL_REPLAY_PREVIEW_H
#define LUNAVEL_REPLAY_PREVIEW_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "read/Input.h"
#include "read/VideoTracking.h"
#include "run/Runner.h"

namespace lunavel::replay {

struct PreviewRun {
    std::string label;  // shown over its crop panel
    const RunResult* run = nullptr;
};

struct PreviewRequest {
    std::string videoPath;
    // Video frame k + offset is paired with the k-th replayed frame; frames before the video's start are black.
    int64_t offset = 0;
    const Stream* stream = nullptr;
    // The first run is drawn on the whole frame; every run gets a crop panel of its own.
    std::vector<PreviewRun> runs;
    // Tracker boxes in video pixels, by replayed frame, when the frames were tracked from this video.
    const std::vector<std::optional<Box>>* boxes = nullptr;
    std::string folder;
    bool progress = false;
};

struct PreviewFile {
    std::string path;
    std::string mimeType;  // "video/mp4" or "video/webm"
    std::string codec;     // as the report shows it
    int64_t frames = 0;
    int32_t width = 0;
    int32_t height = 0;
    double fps = 0.0;
};

// The replayed frame each result belongs to: for call k, the call whose result is frame k's window, if any.
std::vector<std::optional<std::size_t>> resultsByFrame(const RunResult& run);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_PREVIEW_H
