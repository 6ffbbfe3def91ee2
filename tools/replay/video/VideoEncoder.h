// H.264 in MP4 through FFmpeg's own libraries and libx264 at a fast preset: the preview's encoder when this
// FFmpeg has libx264, several times cheaper than what OpenCV's writer, which picks the preset itself, gets.
#ifndef LUNAVEL_REPLAY_VIDEO_ENCODER_H
#define LUNAVEL_REPLAY_VIDEO_ENCODER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace lunavel::replay {

// An encoder that could not open, encode or finish its file; the message gives the cause, not the file.
class EncoderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class VideoEncoder {
public:
    // Whether this build has the encoder and this FFmpeg has libx264.
    static bool available();

    // Creates PATH for WIDTH x HEIGHT frames (both even) at FPS frames per second; throws EncoderError.
    VideoEncoder(const std::string& path, int width, int height, double fps);
    // Without finish(), closes the file as it stands (the caller removes it).
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // One frame, 8-bit BGR, rows STRIDE bytes apart, copied: the encoder's own thread converts and encodes it
    // while the caller draws the next. Throws EncoderError (a failure of an earlier frame included).
    void write(const uint8_t* bgr, std::size_t stride);
    // Drains the encoder and completes the file (index at the front, for playing while it loads).
    void finish();

    int64_t frames() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_VIDEO_ENCODER_H
