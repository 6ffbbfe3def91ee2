// A trajectory filter: turns the buffered centres into the centre to output now.
#ifndef LUNAVEL_FILTER_H
#define LUNAVEL_FILTER_H

#include <cstdint>

#include "SmoothAlgo.h"
#include "common/FrameQueue.h"

namespace lunavel {

class Filter {
public:
    virtual ~Filter() = default;
    // Reads the buffer (oldest first) and returns the smoothed centre; may update
    // the filter's own state. Never allocates, never logs.
    virtual Point2f apply(const FrameQueue& buffer) = 0;
    // Back to the state after construction, keeping what construction fixed. Returns 0.
    virtual int32_t reset() = 0;
};

// Both filters treat a point with no coordinate >= 0 (negative or NaN) as "no previous output".
inline bool isUnsetPoint(const Point2f& point) { return !(point.x >= 0.0f) && !(point.y >= 0.0f); }

}  // namespace lunavel

#endif  // LUNAVEL_FILTER_H
