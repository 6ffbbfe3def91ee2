// The transition ramp: logistic weights of one activation, idle and active states.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "filters/TransitionRamp.h"

namespace {

using lunavel::TransitionRamp;

TEST(TransitionRamp, StartsIdleWithPositionPastItsLength) {
    for (const int32_t length : {1, 4, 5}) {
        SCOPED_TRACE(length);
        const TransitionRamp ramp(length);
        EXPECT_FALSE(ramp.isActive());
        EXPECT_EQ(ramp.length(), length);
        EXPECT_EQ(ramp.position(), length + 1);
    }
}

TEST(TransitionRamp, OneActivationWalksTheLogisticWeightsThenGoesIdle) {
    struct Case {
        int32_t length;
        std::vector<float> weights;
    };
    const Case cases[] = {
        {1, {0.5f}},
        {4, {0.119203f, 0.268941f, 0.5f, 0.731059f}},
        {5, {0.119203f, 0.268941f, 0.5f, 0.731059f, 0.880797f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        TransitionRamp ramp(c.length);
        ramp.start();
        for (std::size_t k = 0; k < c.weights.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_TRUE(ramp.isActive());
            EXPECT_EQ(ramp.position(), static_cast<int32_t>(k) + 1);
            // A delta of 1 returns the weight itself; the y axis is scaled alike.
            const Point2f step = ramp.advance(Point2f{1.0f, -4.0f});
            EXPECT_NEAR(step.x, c.weights[k], 5e-7);
            EXPECT_EQ(step.y, -4.0f * step.x);
        }
        EXPECT_FALSE(ramp.isActive());
    }
    // The middle step of any length is exactly one half.
    TransitionRamp four(4);
    four.start();
    four.advance(Point2f{1.0f, 1.0f});
    four.advance(Point2f{1.0f, 1.0f});
    const Point2f half = four.advance(Point2f{1.0f, 1.0f});
    EXPECT_EQ(half.x, 0.5f);
}

TEST(TransitionRamp, HalfTheWayForTheLengthInUse) {
    TransitionRamp ramp(1);
    ramp.start();
    const Point2f step = ramp.advance(Point2f{20.0f, -10.0f});
    EXPECT_EQ(step.x, 10.0f);
    EXPECT_EQ(step.y, -5.0f);
    EXPECT_FALSE(ramp.isActive());
}

TEST(TransitionRamp, StopEndsAnActivationAndStartBeginsAgainFromTheFirstWeight) {
    TransitionRamp ramp(5);
    ramp.start();
    const float first = ramp.advance(Point2f{1.0f, 1.0f}).x;
    ramp.advance(Point2f{1.0f, 1.0f});
    ramp.stop();
    EXPECT_FALSE(ramp.isActive());
    EXPECT_EQ(ramp.position(), 6);

    ramp.start();
    ramp.advance(Point2f{1.0f, 1.0f});
    ramp.advance(Point2f{1.0f, 1.0f});
    ramp.start();  // a restart mid-way goes back to step 1
    EXPECT_EQ(ramp.advance(Point2f{1.0f, 1.0f}).x, first);
}

TEST(TransitionRamp, LengthZeroIsNeverActive) {
    TransitionRamp ramp(0);
    EXPECT_FALSE(ramp.isActive());
    ramp.start();
    EXPECT_FALSE(ramp.isActive());
}

}  // namespace
