#include "read/Scenario.h"

#include <cmath>
#include <cstdint>

namespace lunavel::replay {

namespace {

// splitmix64: the same numbers on every platform, unlike the standard distributions.
class Noise {
public:
    explicit Noise(uint64_t seed) : state_(seed) {}
    // Uniform in [-1, 1).
    double uniform() {
        state_ += 0x9E3779B97F4A7C15ull;
        uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) / 4503599627370496.0 - 1.0;
    }
    // Triangular in (-amplitude, amplitude): a tracker's jitter.
    double jitter(double amplitude) { return amplitude * 0.5 * (uniform() + uniform()); }

private:
    uint64_t state_;
};

float onGrid(double value) { return static_cast<float>(std::round(value * 32.0) / 32.0); }

// Smooth start and stop of a walk: 0 at t = 0, 1 at t = 1.
double ease(double t) { return t <= 0.0 ? 0.0 : t >= 1.0 ? 1.0 : t * t * (3.0 - 2.0 * t); }

struct Pose {
    double x;
    double y;
    double cropWidth;
    bool lost;
};

// The subject's path in a 1920x1080 frame, by frame number.
Pose poseAt(int frame) {
    const double kWalkFrom = 640.0;
    const double kWalkTo = 1440.0;
    if (frame < 60) {  // stands
        return {kWalkFrom, 560.0, 640.0, false};
    }
    if (frame < 120) {  // walks right, 16 px a frame at full pace
        return {kWalkFrom + (kWalkTo - kWalkFrom) * ease((frame - 60) / 60.0), 560.0, 640.0, false};
    }
    if (frame < 160) {  // stops
        return {kWalkTo, 560.0, 640.0, false};
    }
    if (frame < 230) {  // turns back on an arc, coming closer: the crop grows
        const double t = ease((frame - 160) / 70.0);
        const double angle = 3.14159265358979323846 * t;
        return {kWalkTo - 900.0 * t, 560.0 - 180.0 * std::sin(angle), 640.0 + 160.0 * t, false};
    }
    if (frame < 238) {  // lost by the tracker
        return {0.0, 0.0, 800.0, true};
    }
    if (frame < 280) {  // found again, a little off where it was lost
        return {560.0, 600.0, 800.0, false};
    }
    if (frame < 370) {  // drifts right at 7 px a frame: too slow to release a held window
        return {560.0 + 7.0 * (frame - 280), 600.0, 800.0, false};
    }
    if (frame < 420) {  // stands again
        return {560.0 + 7.0 * 90.0, 600.0, 800.0, false};
    }
    // walks off to the left, fast
    return {1190.0 - 720.0 * ease((frame - 420) / 40.0), 600.0, 800.0, false};
}

}  // namespace

Stream builtInScenario(const Geometry& geometry) {
    constexpr int kFrames = 460;
    Stream stream;
    stream.name = "built-in scenario";
    stream.format = "scenario";
    Noise noise(20240611u);
    const double sx = geometry.trackingWidth / 1920.0;
    const double sy = geometry.trackingHeight / 1080.0;
    for (int frame = 0; frame < kFrames; ++frame) {
        const Pose pose = poseAt(frame);
        const double jitterX = noise.jitter(5.0);
        const double jitterY = noise.jitter(4.0);
        Event event;
        event.kind = EventKind::Frame;
        event.line = frame + 1;
        SmoothInfo& info = event.frame;
        info = frameWithGeometry(frame, geometry);
        info.recordStatus = 1;
        if (!pose.lost) {
            info.trackingInfo.centerPoint = Point2f{onGrid((pose.x + jitterX) * sx), onGrid((pose.y + jitterY) * sy)};
        }
        const double cropWidth = pose.cropWidth * sx;
        info.trackingInfo.cropWindowWidth = static_cast<int32_t>(std::lround(cropWidth));
        info.trackingInfo.cropWindowHeight = static_cast<int32_t>(std::lround(cropWidth * 9.0 / 16.0));
        stream.events.push_back(event);
    }
    return stream;
}

}  // namespace lunavel::replay
