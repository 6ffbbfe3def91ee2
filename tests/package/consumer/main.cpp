// A host in miniature: one engine, one frame, a reset, through the installed header and shared object.
#include <cstdio>

#include "SmoothAlgo.h"

int main() {
    SmoothHandle handle;
    const AlgoInfo algo{0, 0, 0};
    if (createSmoothAlgo(&handle, &algo) != 0) {
        std::fprintf(stderr, "createSmoothAlgo failed\n");
        return 1;
    }

    SmoothInfo frame{};
    frame.frameIndex = 7;
    frame.recordStatus = 1;
    frame.eisInfo = EisInfo{1920, 1080, 1920, 1080, {}};
    frame.trackingInfo = TrackingInfo{0, 1920, 1080, Point2f{960.0f, 540.0f}, 400, 300};
    SmoothOutput out{};
    if (getSmoothCropWindow(&handle, &frame, &out) != 0 || !out.isResultValid) {
        std::fprintf(stderr, "getSmoothCropWindow gave no result\n");
        return 2;
    }
    // A lone frame with no delay is its own result, fitted to the output's aspect.
    if (out.frameIndex != 7 || out.cropCenter.x != 960.0f || out.cropCenter.y != 540.0f || out.cropWindowWidth != 400 ||
        out.cropWindowHeight != 225) {
        std::fprintf(stderr, "unexpected result: frame %lld at (%f, %f) %dx%d\n",
                     static_cast<long long>(out.frameIndex), static_cast<double>(out.cropCenter.x),
                     static_cast<double>(out.cropCenter.y), out.cropWindowWidth, out.cropWindowHeight);
        return 3;
    }
    if (reset(&handle) != 0) {
        std::fprintf(stderr, "reset failed\n");
        return 4;
    }
    std::printf("consumer: frame %lld, crop %dx%d at (%.1f, %.1f)\n", static_cast<long long>(out.frameIndex),
                out.cropWindowWidth, out.cropWindowHeight, static_cast<double>(out.cropCenter.x),
                static_cast<double>(out.cropCenter.y));
    return 0;
}
