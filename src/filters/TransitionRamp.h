// Sigmoid-weighted transition between the held and the moving window.
#ifndef LUNAVEL_TRANSITION_RAMP_H
#define LUNAVEL_TRANSITION_RAMP_H

#include <cstdint>

#include "SmoothAlgo.h"

namespace lunavel {

class TransitionRamp {
public:
    // Created idle.
    explicit TransitionRamp(int32_t length);

    bool isActive() const;
    // Scales delta by the logistic weight of the current step, then moves on one step.
    Point2f advance(const Point2f& delta);
    void start();
    void stop();

    int32_t length() const { return length_; }
    int32_t position() const { return position_; }

private:
    int32_t idlePosition() const;

    int32_t length_;
    int32_t position_;
};

}  // namespace lunavel

#endif  // LUNAVEL_TRANSITION_RAMP_H
