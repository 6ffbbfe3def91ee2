/*
 * Turns a step counter into a logistic weight for a point delta. start sets the counter to 1, each
 * advance moves it on by one, and on reaching length + 1 the ramp is idle without a call to stop.
 */
#include "filters/TransitionRamp.h"

#include <cmath>
#include <cstdint>

namespace lunavel {

namespace {

// Wrapping int32 arithmetic, so that no length or position can overflow into undefined behaviour.
int32_t wrappingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

TransitionRamp::TransitionRamp(int32_t length) : length_(length), position_(wrappingAdd(length, 1)) {}

int32_t TransitionRamp::idlePosition() const { return wrappingAdd(length_, 1); }

bool TransitionRamp::isActive() const { return position_ != idlePosition(); }

Point2f TransitionRamp::advance(const Point2f& delta) {
    // m is 0 at the middle of the ramp: with length 10, position 1 gives m = -5 and a weight of
    // about 0.007, position 6 gives 0.5 and position 10 about 0.98.
    const int32_t m = wrappingAdd(wrappingAdd(position_, -(length_ / 2)), -1);
    const double e = std::exp(-static_cast<double>(m));
    const float weight = static_cast<float>(1.0 / (e + 1.0));
    position_ = wrappingAdd(position_, 1);
    return Point2f{delta.x * weight, delta.y * weight};
}

void TransitionRamp::start() { position_ = 1; }

void TransitionRamp::stop() { position_ = idlePosition(); }

}  // namespace lunavel
