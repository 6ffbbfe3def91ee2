// The transition ramp: logistic weights of one activation, idle and active states.
#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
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

// The logistic in double, rounded once to float: computed in float, m = 2 and m = +-6 would come out one
// unit in the last place lower.
TEST(TransitionRamp, WeightsAreTheDoubleLogisticRoundedToFloat) {
    const float logistic[] = {
        0x1.441778p-9f, 0x1.b69f68p-8f, 0x1.26afa2p-6f, 0x1.848344p-5f, 0x1.e84152p-4f, 0x1.136562p-2f, 0x1p-1f,
        0x1.764d5p-1f,  0x1.c2f7d6p-1f, 0x1.e7b7ccp-1f, 0x1.f6ca82p-1f, 0x1.fc92c2p-1f, 0x1.febbe8p-1f,
    };
    const auto weightAt = [&logistic](int32_t m) { return logistic[m + 6]; };  // m from -6 to 6
    for (const int32_t length : {2, 4, 5, 13}) {
        SCOPED_TRACE(length);
        TransitionRamp ramp(length);
        ramp.start();
        for (int32_t k = 1; k <= length; ++k) {
            SCOPED_TRACE(k);
            const Point2f step = ramp.advance(Point2f{1.0f, 1.0f});
            EXPECT_EQ(step.x, weightAt(k - length / 2 - 1)) << std::hexfloat << step.x;
        }
    }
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
