// Tracked paths fed to a Gaussian filter the way the engine slides its buffer over them, for the tests of the
// rules that sit in its gate (the hold radius, the trend and follow rule).
#ifndef LUNAVEL_TESTS_TRACK_WINDOWS_H
#define LUNAVEL_TESTS_TRACK_WINDOWS_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/FrameQueue.h"
#include "filters/GaussianFilter.h"

namespace lunavel::testing {

inline uint32_t bitsOf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline bool samePoint(const Point2f& a, const Point2f& b) {
    return bitsOf(a.x) == bitsOf(b.x) && bitsOf(a.y) == bitsOf(b.y);
}

inline double distance(const Point2f& a, const Point2f& b) {
    return std::hypot(static_cast<double>(a.x) - static_cast<double>(b.x),
                      static_cast<double>(a.y) - static_cast<double>(b.y));
}

// The window that ends at frame k of a path. Every item's smoothedPoint is SEED, which is where a filter
// without a last output starts.
class Track {
public:
    Track(int32_t startIdx, int32_t endIdx, Point2f seed)
        : startIdx_(startIdx), endIdx_(endIdx), seed_(seed), window_(static_cast<std::size_t>(endIdx - startIdx + 1)) {}

    std::size_t windowLen() const { return window_.capacity(); }
    // The offset of the output item, counted back from the newest.
    std::size_t delay() const { return static_cast<std::size_t>(endIdx_); }
    GaussianFilter filter(float holdRadius, float staticThres = 20.0f, float trendSmoothing = 0.0f,
                          float followExit = 0.0f) const {
        return GaussianFilter(startIdx_, endIdx_, 5, staticThres, holdRadius, trendSmoothing, followExit);
    }
    const FrameQueue& windowEndingAt(const std::vector<Point2f>& path, std::size_t last) {
        window_.clear();
        for (std::size_t j = last + 1 - windowLen(); j <= last; ++j) {
            BufferItem item{};
            item.centerPoint = path[j];
            item.smoothedPoint = seed_;
            window_.pushBack(item);
        }
        return window_;
    }
    // The weighted centre of a window: a filter whose every spread counts as moving returns it from its third call.
    Point2f weightedCentre(const FrameQueue& window) const {
        GaussianFilter moving(startIdx_, endIdx_, 5, 0.0f);
        moving.apply(window);
        moving.apply(window);
        return moving.apply(window);
    }

private:
    int32_t startIdx_;
    int32_t endIdx_;
    Point2f seed_;
    FrameQueue window_;
};

// Tracker noise of up to AMPLITUDE pixels per axis around a point, the same on every run.
inline std::vector<Point2f> stillWithNoise(Point2f at, std::size_t frames, float amplitude) {
    std::vector<Point2f> path;
    uint32_t state = 12345u;
    auto next = [&state, amplitude] {
        state = state * 1664525u + 1013904223u;
        return (static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f) * amplitude;
    };
    for (std::size_t k = 0; k < frames; ++k) {
        const float dx = next();
        const float dy = next();
        path.push_back(Point2f{at.x + dx, at.y + dy});
    }
    return path;
}

inline std::vector<Point2f> walk(Point2f from, float stepX, float stepY, std::size_t frames) {
    std::vector<Point2f> path;
    for (std::size_t k = 0; k < frames; ++k) {
        path.push_back(Point2f{from.x + stepX * static_cast<float>(k), from.y + stepY * static_cast<float>(k)});
    }
    return path;
}

// Still with noise, a slow walk, a fast walk, a stop, another slow walk.
inline std::vector<Point2f> mixedPath() {
    std::vector<Point2f> path = stillWithNoise(Point2f{640.0f, 360.0f}, 30, 2.5f);
    for (const auto& part :
         {walk(Point2f{640.0f, 360.0f}, 3.0f, 1.0f, 40), walk(Point2f{757.0f, 399.0f}, 25.0f, 0.0f, 20),
          stillWithNoise(Point2f{1257.0f, 399.0f}, 30, 1.5f), walk(Point2f{1257.0f, 399.0f}, -4.0f, 2.0f, 40)}) {
        path.insert(path.end(), part.begin(), part.end());
    }
    return path;
}

struct Delay {
    const char* name;
    int32_t startIdx;
    int32_t endIdx;
};
inline const Delay kDelays[] = {{"delayNum 0", -4, 0}, {"delayNum 1", -1, 1}, {"delayNum 2", -2, 2}};

}  // namespace lunavel::testing

#endif  // LUNAVEL_TESTS_TRACK_WINDOWS_H
