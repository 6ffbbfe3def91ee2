// Step-wise trajectory filter: moves its output by the subject's motion per frame.
#ifndef LUNAVEL_MOTION_FILTER_H
#define LUNAVEL_MOTION_FILTER_H

#include <cstdint>

#include "filters/Filter.h"

namespace lunavel {

class MotionFilter : public Filter {
public:
    // curIdx: which buffered item (1 = oldest) seeds a missing last output; a value
    // outside 1..n is clamped into it.
    MotionFilter(int32_t curIdx, float staticThres, float distanceThres);
    ~MotionFilter() override = default;

    // (0, 0) without any state change for fewer than two items.
    Point2f apply(const FrameQueue& buffer) override;
    int32_t reset() override;

    Point2f lastStep() const { return lastStep_; }
    Point2f lastOutput() const { return lastOutput_; }

private:
    int32_t curIdx_;
    Point2f staticThres_;
    Point2f distanceThres_;
    Point2f lastStep_;
    Point2f lastOutput_;
};

}  // namespace lunavel

#endif  // LUNAVEL_MOTION_FILTER_H
