// The dead zone around a held window: the rule on its own, and inside the Gaussian filter's gate,
// where it may move only the rows that start static.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/FrameQueue.h"
#include "filters/GaussianFilter.h"
#include "filters/HoldRadius.h"
#include "support/TrackWindows.h"

namespace {

using lunavel::FrameQueue;
using lunavel::GaussianFilter;
using lunavel::holdWithinRadius;
using lunavel::testing::Delay;
using lunavel::testing::distance;
using lunavel::testing::kDelays;
using lunavel::testing::mixedPath;
using lunavel::testing::samePoint;
using lunavel::testing::stillWithNoise;
using lunavel::testing::Track;
using lunavel::testing::walk;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Only its negative is used, as the most extreme radius below zero.
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(HoldRadius, TheRuleHoldsInsideTheRadiusAndTrailsAtItBeyond) {
    struct Case {
        const char* name;
        Point2f held;
        Point2f centre;
        float radius;
        Point2f expected;
    };
    // The point moves along the line to the centre by the distance less the radius. From (100,
    // 100) to (130, 140) is 50, so with radius 10 it covers 40 of the 50, or 0.8 of each
    // coordinate's difference, and lands on (124, 132). A distance equal to the radius does not
    // move it.
    const Case cases[] = {
        {"inside", {100.0f, 100.0f}, {103.0f, 104.0f}, 6.0f, {100.0f, 100.0f}},
        {"on the circle is still inside", {100.0f, 100.0f}, {106.0f, 100.0f}, 6.0f, {100.0f, 100.0f}},
        {"a 3-4-5 step beyond", {100.0f, 100.0f}, {130.0f, 140.0f}, 10.0f, {124.0f, 132.0f}},
        {"along one axis, backwards", {50.0f, 80.0f}, {50.0f, 72.5f}, 6.0f, {50.0f, 78.5f}},
        {"a centre that is not a number leaves the held point",
         {100.0f, 100.0f},
         {kNaN, 100.0f},
         6.0f,
         {100.0f, 100.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Point2f p = holdWithinRadius(c.held, c.centre, c.radius);
        EXPECT_TRUE(samePoint(p, c.expected)) << p.x << ", " << p.y;
    }
    // Just beyond the circle the point moves, and lands on it.
    const Point2f p = holdWithinRadius(Point2f{100.0f, 100.0f}, Point2f{106.5f, 100.0f}, 6.0f);
    // The distance is 6.5, so the point moves by 0.5. That share of the way is not exact in
    // binary, so x gets a few units of tolerance; y has no difference to scale and must stay
    // exact.
    EXPECT_FLOAT_EQ(p.x, 100.5f);
    EXPECT_EQ(p.y, 100.0f);
}

TEST(HoldRadius, AStillSubjectWithTrackerNoiseIsHeldBitForBit) {
    const Point2f seed{640.0f, 360.0f};
    const std::vector<Point2f> path = stillWithNoise(seed, 60, 2.5f);
    for (const Delay& d : kDelays) {
        SCOPED_TRACE(d.name);
        // The seed handed to the track is the point the filter is expected to hold from its first
        // call on.
        Track track(d.startIdx, d.endIdx, seed);
        GaussianFilter filter = track.filter(6.0f);
        // Index windowLen() - 1 is the first frame at which a whole window is available. Starting
        // earlier would ask for items before the path begins.
        for (std::size_t k = track.windowLen() - 1; k < path.size(); ++k) {
            SCOPED_TRACE(k);
            // Each frame is compared with the original seed and not with the previous output, so a
            // slow drift cannot go unnoticed.
            EXPECT_TRUE(samePoint(filter.apply(track.windowEndingAt(path, k)), seed));
            EXPECT_TRUE(filter.isStatic());
        }
    }
}

// At 5 px a frame, y advances by 4 px, and five such steps have a deviation of 4 * sqrt(2.5),
// about 6.3, well under the threshold of 20. Any movement of the output therefore comes from the
// radius.
TEST(HoldRadius, AWalkBelowTheGateIsTrailedAtTheRadius) {
    // 1 to 5 px a frame spreads a five-frame window by at most 8 px: the gate alone would hold throughout.
    const Point2f start{400.0f, 300.0f};
    for (const Delay& d : kDelays) {
        for (const float radius : {4.0f, 6.0f, 8.0f}) {
            for (const float speed : {1.0f, 3.0f, 5.0f}) {
                SCOPED_TRACE(std::string(d.name) + ", radius " + std::to_string(radius) + ", speed " +
                             std::to_string(speed));
                // Diagonal, so that both coordinates take part.
                const std::vector<Point2f> path = walk(start, speed * 0.6f, speed * 0.8f, 80);
                Track track(d.startIdx, d.endIdx, start);
                GaussianFilter filter = track.filter(radius);
                // A twin with radius 0 sees the same windows. It shows what the gate does alone,
                // which here is to stay at the start point for the whole path.
                GaussianFilter gateOnly = track.filter(0.0f);
                Point2f previous = start;
                for (std::size_t k = track.windowLen() - 1; k < path.size(); ++k) {
                    const FrameQueue& window = track.windowEndingAt(path, k);
                    const Point2f g = track.weightedCentre(window);
                    const Point2f p = filter.apply(window);
                    const Point2f held = gateOnly.apply(window);
                    ASSERT_TRUE(filter.isStatic());
                    ASSERT_TRUE(gateOnly.isStatic());
                    EXPECT_TRUE(samePoint(held, start));
                    // Repeats the rule's own decision from the previous output, so each frame is
                    // checked against the branch that applies to it: trail at the radius, or stay
                    // exactly where it was.
                    if (distance(previous, g) > static_cast<double>(radius)) {
                        // The tolerance allows for float coordinates of several hundred pixels,
                        // whose rounding keeps the distance from being exactly the radius.
                        EXPECT_NEAR(distance(p, g), static_cast<double>(radius), 1e-3);
                        // Behind the subject, on its line.
                        EXPECT_LT(p.x, g.x);
                        EXPECT_LT(p.y, g.y);
                        // Tests that the lag is parallel to the walk's direction (0.6, 0.8)
                        // without dividing. A lag of 6 px is (3.6, 4.8), and 3.6 * 0.8 and 4.8 *
                        // 0.6 are both 2.88.
                        EXPECT_NEAR((static_cast<double>(g.x) - p.x) * 0.8, (static_cast<double>(g.y) - p.y) * 0.6,
                                    1e-3);
                    } else {
                        EXPECT_TRUE(samePoint(p, previous));
                    }
                    // The rule works from the last output, so the next frame's decision has to
                    // start from p.
                    previous = p;
                }
            }
        }
    }
}

TEST(HoldRadius, TheFrameThatLeavesTheHoldIsMovedAndTheRampStartsFromThere) {
    const Point2f seed{500.0f, 300.0f};
    // Spread about 23.7 px on x: moving at the threshold of 20 from the first window on.
    const std::vector<Point2f> path = walk(Point2f{520.0f, 300.0f}, 15.0f, 0.0f, 12);
    Track track(-4, 0, seed);
    GaussianFilter filter = track.filter(6.0f);
    GaussianFilter gateOnly = track.filter(0.0f);

    const FrameQueue& first = track.windowEndingAt(path, 4);
    const Point2f g1 = track.weightedCentre(first);
    const Point2f left = filter.apply(first);
    EXPECT_TRUE(samePoint(gateOnly.apply(first), seed));
    // The call that switches to moving still runs as a static one: the dead zone is applied to the
    // seed first, so the output already lies 6 px from G when the ramp begins. The gate alone
    // returns the seed unchanged.
    EXPECT_TRUE(samePoint(left, holdWithinRadius(seed, g1, 6.0f)));
    EXPECT_NEAR(distance(left, g1), 6.0, 1e-3);
    EXPECT_FALSE(filter.isStatic());
    EXPECT_TRUE(filter.ramp().isActive());

    // The ramp goes half the way, from each filter's own last output.
    const FrameQueue& second = track.windowEndingAt(path, 5);
    const Point2f g2 = track.weightedCentre(second);
    const Point2f ramped = filter.apply(second);
    // The window advances by 15 px, so a point 6 px behind the first centre is about 21 px behind
    // the second, and the ramp leaves about 10.5 px. The twin starts from the seed and so ends up
    // elsewhere.
    EXPECT_TRUE(samePoint(ramped, Point2f{left.x + (g2.x - left.x) * 0.5f, left.y + (g2.y - left.y) * 0.5f}));
    EXPECT_TRUE(
        samePoint(gateOnly.apply(second), Point2f{seed.x + (g2.x - seed.x) * 0.5f, seed.y + (g2.y - seed.y) * 0.5f}));

    // Moving: both return the weighted centre itself.
    const FrameQueue& third = track.windowEndingAt(path, 6);
    const Point2f g3 = track.weightedCentre(third);
    // From here on the output no longer depends on the last one, so the two filters agree again
    // despite their different ramps.
    EXPECT_TRUE(samePoint(filter.apply(third), g3));
    EXPECT_TRUE(samePoint(gateOnly.apply(third), g3));
}

TEST(HoldRadius, TheFirstCallAfterConstructionOrResetTrailsFromTheSeed) {
    // The seed lies hundreds of pixels from the path, far outside the radius, so the first call
    // has to move the point.
    const Point2f seed{900.0f, 700.0f};
    const std::vector<Point2f> path = stillWithNoise(Point2f{300.0f, 200.0f}, 10, 1.0f);
    for (const Delay& d : kDelays) {
        SCOPED_TRACE(d.name);
        Track track(d.startIdx, d.endIdx, seed);
        GaussianFilter filter = track.filter(6.0f);
        const FrameQueue& window = track.windowEndingAt(path, track.windowLen() - 1);
        const Point2f g = track.weightedCentre(window);
        const Point2f expected = holdWithinRadius(seed, g, 6.0f);
        EXPECT_TRUE(samePoint(filter.apply(window), expected));
        // Another frame gives the filter some history before the reset. After it, the first window
        // must again be measured from the seed and give the same point as on a new filter.
        filter.apply(track.windowEndingAt(path, track.windowLen()));
        filter.reset();
        EXPECT_TRUE(samePoint(filter.apply(track.windowEndingAt(path, track.windowLen() - 1)), expected));
    }
}

TEST(HoldRadius, RadiiOfZeroNegativeOrNotANumberLeaveTheFilterAsItIs) {
    const std::vector<Point2f> path = mixedPath();
    for (const Delay& d : kDelays) {
        // A test of the form radius > 0 is false for every value in this list, including negative
        // zero and NaN.
        for (const float radius : {0.0f, -0.0f, -6.0f, -kInf, kNaN}) {
            SCOPED_TRACE(std::string(d.name) + ", radius " + std::to_string(radius));
            Track track(d.startIdx, d.endIdx, Point2f{640.0f, 360.0f});
            GaussianFilter filter = track.filter(radius);
            // Built without a radius argument, with sigma 5 and threshold 20, so it also pins down
            // that leaving the radius out means no dead zone.
            GaussianFilter plain(d.startIdx, d.endIdx, 5, 20.0f);
            for (std::size_t k = track.windowLen() - 1; k < path.size(); ++k) {
                const FrameQueue& window = track.windowEndingAt(path, k);
                // Stops at the first difference, since each output feeds the next and the later
                // frames would only repeat the failure.
                ASSERT_TRUE(samePoint(filter.apply(window), plain.apply(window))) << "frame " << k;
                ASSERT_EQ(filter.isStatic(), plain.isStatic());
                // The position is compared rather than isActive(), so the ramps must agree step by
                // step and not only on whether they run.
                ASSERT_EQ(filter.ramp().position(), plain.ramp().position());
            }
        }
    }
}

TEST(HoldRadius, TheGateTheRampAndTheMovingRowsAreUntouched) {
    const std::vector<Point2f> path = mixedPath();
    for (const Delay& d : kDelays) {
        SCOPED_TRACE(d.name);
        const Point2f seed{640.0f, 360.0f};
        Track track(d.startIdx, d.endIdx, seed);
        GaussianFilter filter = track.filter(6.0f);
        GaussianFilter gateOnly = track.filter(0.0f);
        Point2f last = seed;
        std::size_t moved = 0;
        std::size_t moving = 0;
        std::size_t ramped = 0;
        for (std::size_t k = track.windowLen() - 1; k < path.size(); ++k) {
            SCOPED_TRACE(k);
            const FrameQueue& window = track.windowEndingAt(path, k);
            // Both flags are read before apply(), because the row that handles a frame is chosen
            // by the state it starts in, and apply() may change that state.
            const bool staticBefore = filter.isStatic();
            const bool rampBefore = filter.ramp().isActive();
            const Point2f g = track.weightedCentre(window);
            const Point2f p = filter.apply(window);
            const Point2f heldOnly = gateOnly.apply(window);
            // The spread alone decides the state, with the rule or without it.
            ASSERT_EQ(filter.isStatic(), gateOnly.isStatic());
            ASSERT_EQ(filter.ramp().position(), gateOnly.ramp().position());
            // The ramp is tested first, as it takes precedence in either state: while it runs, the
            // output is the midpoint whether the filter is static or moving.
            if (rampBefore) {
                ++ramped;
                EXPECT_TRUE(samePoint(p, Point2f{last.x + (g.x - last.x) * 0.5f, last.y + (g.y - last.y) * 0.5f}));
            } else if (!staticBefore) {
                ++moving;
                EXPECT_TRUE(samePoint(p, g));
                EXPECT_TRUE(samePoint(heldOnly, g));
            } else if (!samePoint(p, last)) {
                ++moved;
                EXPECT_NEAR(distance(p, g), 6.0, 1e-3);
            }
            // Follows the filter's own outputs and not the twin's, since their held points differ
            // and each ramp starts from its own.
            last = p;
        }
        // The path exercises every row.
        EXPECT_GT(moved, 10u);
        EXPECT_GT(moving, 5u);
        EXPECT_GE(ramped, 2u);
    }
}

}  // namespace
