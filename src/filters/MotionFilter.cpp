/*
 * Moves a remembered output point by one step per call, worked out for x and y separately from the
 * oldest and newest buffered centres. The step and output are stored and feed the next call, so a
 * result depends on the calls before it until reset clears that memory.
 */
#include "filters/MotionFilter.h"

#include <cmath>
#include <cstddef>

#include "diagnostics/PrintLog.h"

namespace lunavel {

namespace {

float stepOnAxis(float oldest, float newest, float last, float lastStep, float count, float staticThres,
                 float distanceThres) {
    const float perFrame = (newest - oldest) / count;
    if (std::fabs(perFrame) >= staticThres) {
        return perFrame;
    }
    // The window is nearly still, but the output may lag it. The last step is repeated while the
    // gap exceeds distanceThres in the same direction: a last step of 2, a gap of 5 and a
    // threshold of 3 give 2. Once a step is 0 the product is 0, so this catch-up cannot restart by
    // itself.
    const float distance = newest - last;
    if (std::fabs(distance) > distanceThres && lastStep * distance > 0.0f) {
        return lastStep;
    }
    return 0.0f;
}

}  // namespace

MotionFilter::MotionFilter(int32_t curIdx, float staticThres, float distanceThres)
    : curIdx_(curIdx),
      staticThres_{staticThres, staticThres},
      distanceThres_{distanceThres, distanceThres},
      lastStep_{0.0f, 0.0f},
      lastOutput_{-1.0f, -1.0f} {
    LUNAVEL_LOGI(logfmt::kMotionFilter, curIdx, static_cast<double>(staticThres), static_cast<double>(distanceThres));
}

Point2f MotionFilter::apply(const FrameQueue& buffer) {
    const std::size_t n = buffer.size();
    if (n < 2) {
        return Point2f{0.0f, 0.0f};
    }
    if (isUnsetPoint(lastOutput_)) {
        std::size_t position = 0;
        // Testing for > 1 before the cast keeps a negative curIdx_ from wrapping to a huge index.
        // With five items, 3 gives position 2 and 9 gives 4.
        if (curIdx_ > 1) {
            position = static_cast<std::size_t>(curIdx_) - 1 < n ? static_cast<std::size_t>(curIdx_) - 1 : n - 1;
        }
        lastOutput_ = buffer[position].centerPoint;
    }
    const Point2f& oldest = buffer[0].centerPoint;
    const Point2f& newest = buffer[n - 1].centerPoint;
    const float count = static_cast<float>(n);
    const Point2f step{stepOnAxis(oldest.x, newest.x, lastOutput_.x, lastStep_.x, count, staticThres_.x,
                                  distanceThres_.x),
                       stepOnAxis(oldest.y, newest.y, lastOutput_.y, lastStep_.y, count, staticThres_.y,
                                  distanceThres_.y)};
    const Point2f output{lastOutput_.x + step.x, lastOutput_.y + step.y};
    lastStep_ = step;
    lastOutput_ = output;
    return output;
}

int32_t MotionFilter::reset() {
    lastStep_ = Point2f{0.0f, 0.0f};
    lastOutput_ = Point2f{-1.0f, -1.0f};
    return 0;
}

}  // namespace lunavel
