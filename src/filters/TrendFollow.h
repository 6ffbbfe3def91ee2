// The trend and follow rule of the Gaussian filter: the window's motion, estimated over the same buffered
// centres, carries the weighted centre forward by the kernel's mean age; and a window that the hold radius
// releases follows the projected centre closely instead of a whole radius behind.
#ifndef LUNAVEL_TREND_FOLLOW_H
#define LUNAVEL_TREND_FOLLOW_H

#include <cstdint>
#include <vector>

#include "SmoothAlgo.h"
#include "common/FrameQueue.h"

namespace lunavel {

class TrendFollow {
public:
    // The rule is on for a smoothing constant strictly between 0 and 1 (0, 1, negative values and NaN leave
    // it off).
    static bool isOn(float smoothing) { return smoothing > 0.0f && smoothing < 1.0f; }
    // The follow mode needs an exit ratio in (0, 1000] and a hold radius that is on.
    static bool followModeIsOn(float followExit, float holdRadius);

    // KERNEL: the filter's weights, oldest item first, for the offsets FIRSTOFFSET onwards. SMOOTHING must be on.
    TrendFollow(const std::vector<double>& kernel, int32_t firstOffset, float smoothing, float followExit,
                float holdRadius, float staticThres);

    // The weighted centre CENTRE of a full window of at least two items carried forward, from the window's
    // own centres and the squared deviations SQUARES that the filter computed for it. Updates the trend.
    Point2f project(const FrameQueue& buffer, Point2f centre, Point2f squares);

    bool followModeOn() const { return followMode_; }
    bool isFollowing() const { return following_; }
    // With the follow mode on, a held window at LAST whose weighted centre CENTRE has left the hold radius
    // starts to follow TARGET from a radius behind: the point to output.
    bool leavesHold(Point2f centre, Point2f last) const;
    Point2f startFollowing(Point2f target, Point2f last);
    // While following: the point to output, closing in on TARGET; the mode ends once the trend has become
    // small against the window's spread about its straight line.
    Point2f follow(Point2f target, Point2f last);

    void reset();

    // The state, for tests.
    bool isSet() const { return set_; }
    Point2f level() const { return level_; }
    Point2f trend() const { return trend_; }
    float residual() const { return rho_; }
    float trail() const { return trail_; }

private:
    // Per item, oldest first: the weight of its offset from the weighted centre in the slope, and its
    // kernel weight in the spread about the line.
    std::vector<float> slopeWeights_;
    std::vector<float> weights_;
    float smoothing_;
    float trendScale_;   // a / (1 - a): trend to the gap between the two smoothed levels
    float lead_;         // the kernel's mean age in frames: how far the weighted centre lags the offset 0
    float ageVariance_;  // the kernel's weighted variance of the offsets
    float clipScale_;    // how far past the floor the projection may reach, per pixel of the window's spread
    float jumpLimit_;    // a spread about the line from here on is a jump, not a motion
    float clipFloor_;    // how far the projection may always reach
    float trailFloor_;   // how close a following window comes
    float holdRadius_;
    bool followMode_;
    float exitSquared_;

    bool set_ = false;
    Point2f level_{0.0f, 0.0f};
    Point2f trend_{0.0f, 0.0f};
    float rho_ = 0.0f;
    bool following_ = false;
    float trail_ = 0.0f;
};

}  // namespace lunavel

#endif  // LUNAVEL_TREND_FOLLOW_H
