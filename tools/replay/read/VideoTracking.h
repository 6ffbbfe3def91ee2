// A subject tracked through a video file, as a stream of frame records the engine can replay; and what the
// tool needs to know about a video before it pairs the video's frames with replayed ones.
#ifndef LUNAVEL_REPLAY_VIDEO_TRACKING_H
#define LUNAVEL_REPLAY_VIDEO_TRACKING_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "read/Input.h"

namespace lunavel::replay {

// A video that does not open, does not decode or does not fit the request; the message names the file.
class VideoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct VideoInfo {
    std::string path;
    int32_t width = 0;
    int32_t height = 0;
    double fps = 0.0;        // as the container says; 0 when it does not
    int64_t frameCount = 0;  // as the container says; may be approximate, 0 when unknown
};

// A tracker's box in video pixels.
struct Box {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct TrackRequest {
    enum class Kind { Box, Faces };
    Kind kind = Kind::Box;
    Box box;                 // Kind::Box: where the subject is at startFrame
    int64_t startFrame = 0;  // Kind::Box
    double cropScale = 2.0;  // crop window = cropScale x the box, centred on it
};

// "box=X,Y,W,H[@FRAME]" or "faces"; an empty optional with `error` set when the text does not read.
std::optional<TrackRequest> parseTrackRequest(const std::string& text, std::string& error);
std::string describe(const TrackRequest& request);

struct TrackedVideo {
    VideoInfo info;
    Stream stream;                          // one frame record per video frame, frameIndex = the video frame
    std::vector<std::optional<Box>> boxes;  // per video frame; empty where the subject was not found
};

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_VIDEO_TRACKING_H
