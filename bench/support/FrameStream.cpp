/*
 * Builds one fixed cycle of synthetic subject motion and shake and plays it into engines. The
 * cycle is made once, on the first call of frameStream, and shared from then on. feedFrames walks
 * it with a wrapping index, and warmUpEngine creates an engine and then runs the whole cycle
 * through it from frame 0. A caller that goes on from frame 0 after the warm-up therefore
 * continues the motion.
 */
#include "support/FrameStream.h"

#include <cstdint>

namespace lunavel::bench {

namespace {

constexpr int kStillFrames = 60;
constexpr int kPanFrames = 60;
constexpr float kPanStep = 12.0f;

// A small deterministic generator, so that every run sees the same frames.
class Jitter {
public:
    // Uniform in [-amplitude, amplitude].
    float next(float amplitude) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 24 bits fit a float's significand exactly, so unit stays below 1. A unit of 0.75
        // with amplitude 3 gives 1.5.
        const float unit = static_cast<float>(state_ >> 40) / static_cast<float>(1ULL << 24);
        return (unit * 2.0f - 1.0f) * amplitude;
    }

private:
    uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

std::vector<SmoothInfo> buildStream() {
    std::vector<SmoothInfo> frames;
    Jitter jitter;
    float x = 300.0f;
    float y = 330.0f;
    // Still, pan right and down, still, pan back.
    const float legs[4][2] = {{0.0f, 0.0f}, {kPanStep, 2.0f}, {0.0f, 0.0f}, {-kPanStep, -2.0f}};
    int64_t frameIndex = 0;
    for (const auto& leg : legs) {
        // With both lengths at 60 the cycle has 240 frames. Before jitter, x goes from 300 to 1020
        // and back, and y from 330 to 450 and back.
        const int length = leg[0] == 0.0f ? kStillFrames : kPanFrames;
        for (int i = 0; i < length; ++i) {
            x += leg[0];
            y += leg[1];
            SmoothInfo frame{};
            frame.frameIndex = frameIndex++;
            frame.recordStatus = 1;
            frame.eisInfo.eisInputWidth = 1920;
            frame.eisInfo.eisInputHeight = 1080;
            frame.eisInfo.eisOutputWidth = 1728;
            frame.eisInfo.eisOutputHeight = 972;
            for (Point2f& corner : frame.eisInfo.cornerPointsDiff) {
                // Braces evaluate left to right, which fixes the order of the draws and so the
                // frames.
                corner = Point2f{jitter.next(3.0f), jitter.next(3.0f)};
            }
            frame.trackingInfo.rotation = 0;
            frame.trackingInfo.trackingInputWidth = 1280;
            frame.trackingInfo.trackingInputHeight = 720;
            frame.trackingInfo.centerPoint = Point2f{x + jitter.next(1.5f), y + jitter.next(1.5f)};
            frame.trackingInfo.cropWindowWidth = 480;
            frame.trackingInfo.cropWindowHeight = 270;
            frames.push_back(frame);
        }
    }
    return frames;
}

}  // namespace

const std::vector<SmoothInfo>& frameStream() {
    static const std::vector<SmoothInfo> frames = buildStream();
    return frames;
}

void feedFrames(SmoothHandle& handle, std::size_t first, std::size_t count) {
    const std::vector<SmoothInfo>& frames = frameStream();
    SmoothOutput output{};
    for (std::size_t i = 0; i < count; ++i) {
        // The index wraps: with 240 frames, first 239 and count 2 feed frames 239 and 0.
        getSmoothCropWindow(&handle, &frames[(first + i) % frames.size()], &output);
    }
}

bool warmUpEngine(SmoothHandle& handle, int32_t delayNum) {
    const AlgoInfo algo{delayNum, 0, 0};
    if (createSmoothAlgo(&handle, &algo) != 0) {
        return false;
    }
    feedFrames(handle, 0, frameStream().size());
    return true;
}

}  // namespace lunavel::bench
