// The trend and follow rule inside the Gaussian filter: a walk followed at the trail floor instead of the hold
// radius behind, a clean step met without overshoot, a still noisy subject held as by the hold radius alone,
// reset, and a centre that is not a number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/FrameQueue.h"
#include "filters/GaussianFilter.h"
#include "filters/TrendFollow.h"
#include "support/TrackWindows.h"

namespace {

using lunavel::FrameQueue;
using lunavel::GaussianFilter;
using lunavel::TrendFollow;
using lunavel::testing::Delay;
using lunavel::testing::distance;
using lunavel::testing::kDelays;
using lunavel::testing::mixedPath;
using lunavel::testing::samePoint;
using lunavel::testing::stillWithNoise;
using lunavel::testing::Track;
using lunavel::testing::walk;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The evaluated setting: hold radius 6, trend smoothing 0.28, follow exit 0.03.
constexpr float kRadius = 6.0f;
constexpr float kSmoothing = 0.28f;
constexpr float kExit = 0.03f;
constexpr double kTrailFloor = 1.5;  // a quarter of the radius

GaussianFilter evaluated(const Track& track) { return track.filter(kRadius, 20.0f, kSmoothing, kExit); }

bool isFinitePoint(const Point2f& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

TEST(TrendFollow, TheKeysSwitchTheRuleAndTheFollowModeOnlyWithinTheirRanges) {
    struct Case {
        const char* name;
        float smoothing;
        float followExit;
        float holdRadius;
        bool rule;
        bool followMode;
    };
    const Case cases[] = {
        {"the evaluated setting", kSmoothing, kExit, kRadius, true, true},
        {"the largest exit", kSmoothing, 1000.0f, kRadius, true, true},
        {"the trend alone", kSmoothing, 0.0f, kRadius, true, false},
        {"no hold radius, no follow mode", kSmoothing, kExit, 0.0f, true, false},
        {"an exit beyond 1000", kSmoothing, 1000.5f, kRadius, true, false},
        {"a negative exit", kSmoothing, -0.03f, kRadius, true, false},
        {"an exit that is not a number", kSmoothing, kNaN, kRadius, true, false},
        {"an infinite exit", kSmoothing, kInf, kRadius, true, false},
        {"smoothing 0", 0.0f, kExit, kRadius, false, false},
        {"smoothing 1", 1.0f, kExit, kRadius, false, false},
        {"negative smoothing", -0.28f, kExit, kRadius, false, false},
        {"smoothing that is not a number", kNaN, kExit, kRadius, false, false},
        {"infinite smoothing", kInf, kExit, kRadius, false, false},
    };
    const std::vector<Point2f> path = mixedPath();
    for (const Delay& d : kDelays) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(d.name) + ", " + c.name);
            Track track(d.startIdx, d.endIdx, Point2f{640.0f, 360.0f});
            GaussianFilter filter = track.filter(c.holdRadius, 20.0f, c.smoothing, c.followExit);
            ASSERT_EQ(filter.trendFollow() != nullptr, c.rule);
            if (c.rule) {
                EXPECT_EQ(filter.trendFollow()->followModeOn(), c.followMode);
            }
            // Off, the filter is the one without the keys; an exit out of range is the trend alone.
            GaussianFilter reference =
                track.filter(c.holdRadius, 20.0f, c.rule ? c.smoothing : 0.0f, c.followMode ? c.followExit : 0.0f);
            GaussianFilter holdOnly = track.filter(c.holdRadius);
            // With a kernel symmetric about the output frame the weighted centre does not lag, and without a hold
            // radius the projection may not leave it on any window: the rule then changes nothing.
            const bool changes = c.rule && (d.startIdx == -4 || c.holdRadius > 0.0f);
            std::size_t differFromHoldOnly = 0;
            for (std::size_t k = track.windowLen() - 1; k < path.size(); ++k) {
                const FrameQueue& window = track.windowEndingAt(path, k);
                const Point2f p = filter.apply(window);
                ASSERT_TRUE(samePoint(p, reference.apply(window))) << "frame " << k;
                differFromHoldOnly += samePoint(p, holdOnly.apply(window)) ? 0 : 1;
            }
            EXPECT_EQ(differFromHoldOnly > 0, changes);
        }
    }
}

TEST(TrendFollow, AStraightWalkIsFollowedAtTheTrailFloorWithoutLag) {
    const Point2f start{400.0f, 300.0f};
    for (const Delay& d : kDelays) {
        // 1 to 5 px a frame stay below the gate; 15 px a frame release it.
        for (const float speed : {1.0f, 3.0f, 5.0f, 15.0f}) {
            SCOPED_TRACE(std::string(d.name) + ", speed " + std::to_string(speed));
            const std::vector<Point2f> path = walk(start, speed * 0.6f, speed * 0.8f, 90);
            Track track(d.startIdx, d.endIdx, start);
            GaussianFilter filter = evaluated(track);
            GaussianFilter holdOnly = track.filter(kRadius);
            ASSERT_NE(filter.trendFollow(), nullptr);
            for (std::size_t k = track.windowLen() - 1; k < path.size(); ++k) {
                const FrameQueue& window = track.windowEndingAt(path, k);
                const bool wasFollowing = filter.trendFollow()->isFollowing();
                const Point2f last = k + 1 == track.windowLen() ? start : filter.lastOutput();
                const Point2f p = filter.apply(window);
                const Point2f held = holdOnly.apply(window);
                // The frame the output belongs to.
                const Point2f subject = path[k - track.delay()];
                if (!wasFollowing) {
                    // The hold is left when the weighted centre, not the projection, leaves the radius.
                    const double out = distance(track.weightedCentre(window), last);
                    EXPECT_EQ(filter.trendFollow()->isFollowing(), out > static_cast<double>(kRadius)) << k;
                }
                // The trail shrinks from the radius by 5 % a frame, to a quarter of it within 28 frames.
                if (k < 45) {
                    continue;
                }
                SCOPED_TRACE(k);
                ASSERT_TRUE(filter.trendFollow()->isFollowing());
                EXPECT_NEAR(distance(p, subject), kTrailFloor, 1e-3);
                // Behind the subject, on its line.
                EXPECT_LT(p.x, subject.x);
                EXPECT_LT(p.y, subject.y);
                EXPECT_NEAR((static_cast<double>(subject.x) - p.x) * 0.8, (static_cast<double>(subject.y) - p.y) * 0.6,
                            1e-3);
                // The hold radius alone trails by the radius, and at delayNum 0 by the half kernel's lag on top.
                EXPECT_GT(distance(held, subject), static_cast<double>(kRadius) - 1e-3);
            }
        }
    }
}

TEST(TrendFollow, AWalkerWhoStopsIsHeldAgain) {
    const Point2f start{400.0f, 300.0f};
    for (const Delay& d : kDelays) {
        SCOPED_TRACE(d.name);
        std::vector<Point2f> path = walk(start, 1.8f, 2.4f, 40);
        const Point2f stop = path.back();
        const std::vector<Point2f> standing = stillWithNoise(stop, 80, 1.5f);
        path.insert(path.end(), standing.begin(), standing.end());
        Track track(d.startIdx, d.endIdx, start);
        GaussianFilter filter = evaluated(track);
        ASSERT_NE(filter.trendFollow(), nullptr);
        std::vector<Point2f> outputs;
        for (std::size_t k = track.windowLen() - 1; k < path.size(); ++k) {
            outputs.push_back(filter.apply(track.windowEndingAt(path, k)));
            if (k == 39) {
                EXPECT_TRUE(filter.trendFollow()->isFollowing());
            }
        }
        // The trend has sunk below the jitter about the line: the follow mode has ended, and the window holds.
        EXPECT_FALSE(filter.trendFollow()->isFollowing());
        EXPECT_TRUE(filter.isStatic());
        for (std::size_t r = outputs.size() - 40; r < outputs.size(); ++r) {
            ASSERT_TRUE(samePoint(outputs[r], outputs.back())) << r;
        }
        EXPECT_LT(distance(outputs.back(), stop), kTrailFloor);
    }
}

TEST(TrendFollow, ACleanStepIsMetWithoutOvershoot) {
    const Point2f before{400.0f, 300.0f};
    for (const Delay& d : kDelays) {
        for (const float size : {30.0f, 100.0f}) {
            for (const float radius : {0.0f, kRadius}) {
                SCOPED_TRACE(std::string(d.name) + ", step " + std::to_string(size) + ", radius " +
                             std::to_string(radius));
                const Point2f after{before.x + size * 0.6f, before.y + size * 0.8f};
                std::vector<Point2f> path(20, before);
                path.insert(path.end(), 40, after);
                Track track(d.startIdx, d.endIdx, before);
                GaussianFilter filter = track.filter(radius, 20.0f, kSmoothing, kExit);
                GaussianFilter plain = track.filter(radius);
                ASSERT_NE(filter.trendFollow(), nullptr);
                std::size_t jumps = 0;
                for (std::size_t k = track.windowLen() - 1; k < path.size(); ++k) {
                    SCOPED_TRACE(k);
                    const FrameQueue& window = track.windowEndingAt(path, k);
                    const Point2f p = filter.apply(window);
                    const Point2f q = plain.apply(window);
                    // Between the two places, within the rounding of the weighted centre of equal points.
                    EXPECT_GE(p.x, before.x - 1e-3f);
                    EXPECT_GE(p.y, before.y - 1e-3f);
                    EXPECT_LE(p.x, after.x + 1e-3f);
                    EXPECT_LE(p.y, after.y + 1e-3f);
                    const bool straddles = k >= 20 && k < 20 + track.windowLen() - 1;
                    if (straddles) {
                        // Far enough off any straight line, a jump, which carries no trend across.
                        const Point2f trend = filter.trendFollow()->trend();
                        jumps += trend.x == 0.0f && trend.y == 0.0f ? 1 : 0;
                    }
                    if (radius == 0.0f) {
                        // Without a hold radius nothing may reach ahead of the weighted centre on a still
                        // window, and the jumps leave it on a straddling one: the plain filter's results.
                        ASSERT_TRUE(samePoint(p, q));
                    }
                }
                if (size == 100.0f) {
                    EXPECT_EQ(jumps, track.windowLen() - 1);
                }
                if (radius > 0.0f) {
                    // Arrived, but for the trail floor and what the clip lets the level lag.
                    EXPECT_LT(distance(filter.lastOutput(), after), static_cast<double>(radius) * 0.5);
                }
            }
        }
    }
}

TEST(TrendFollow, AStillSubjectWithTrackerNoiseIsHeldAsByTheHoldRadiusAlone) {
    const Point2f seed{640.0f, 360.0f};
    const std::vector<Point2f> path = stillWithNoise(seed, 300, 3.0f);
    for (const Delay& d : kDelays) {
        SCOPED_TRACE(d.name);
        Track track(d.startIdx, d.endIdx, seed);
        GaussianFilter filter = evaluated(track);
        ASSERT_NE(filter.trendFollow(), nullptr);
        std::size_t trended = 0;
        for (std::size_t k = track.windowLen() - 1; k < path.size(); ++k) {
            SCOPED_TRACE(k);
            ASSERT_TRUE(samePoint(filter.apply(track.windowEndingAt(path, k)), seed));
            ASSERT_TRUE(filter.isStatic());
            ASSERT_FALSE(filter.trendFollow()->isFollowing());
            const Point2f trend = filter.trendFollow()->trend();
            trended += trend.x != 0.0f || trend.y != 0.0f ? 1 : 0;
        }
        // The noise gives the rule a trend on nearly every frame; the hold test on the weighted centre keeps it out.
        EXPECT_GT(trended, path.size() / 2);
    }
}

TEST(TrendFollow, ResetStartsTheRuleAfresh) {
    const Point2f seed{400.0f, 300.0f};
    const std::vector<Point2f> first = walk(seed, 1.8f, 2.4f, 60);
    const std::vector<Point2f> second = mixedPath();
    for (const Delay& d : kDelays) {
        SCOPED_TRACE(d.name);
        Track track(d.startIdx, d.endIdx, seed);
        GaussianFilter used = evaluated(track);
        ASSERT_NE(used.trendFollow(), nullptr);
        for (std::size_t k = track.windowLen() - 1; k < first.size(); ++k) {
            used.apply(track.windowEndingAt(first, k));
        }
        ASSERT_TRUE(used.trendFollow()->isFollowing());
        EXPECT_EQ(used.reset(), 0);
        const TrendFollow& rule = *used.trendFollow();
        EXPECT_FALSE(rule.isSet());
        EXPECT_FALSE(rule.isFollowing());
        EXPECT_EQ(rule.trail(), 0.0f);
        EXPECT_TRUE(samePoint(rule.trend(), Point2f{0.0f, 0.0f}));

        GaussianFilter fresh = evaluated(track);
        for (std::size_t k = track.windowLen() - 1; k < second.size(); ++k) {
            const FrameQueue& window = track.windowEndingAt(second, k);
            ASSERT_TRUE(samePoint(used.apply(window), fresh.apply(window))) << "frame " << k;
            ASSERT_EQ(used.isStatic(), fresh.isStatic());
            ASSERT_EQ(used.trendFollow()->isFollowing(), fresh.trendFollow()->isFollowing());
        }
    }
}

TEST(TrendFollow, ACentreThatIsNotFiniteIsRecoveredFrom) {
    const Point2f start{400.0f, 300.0f};
    for (const Delay& d : kDelays) {
        for (const float bad : {kNaN, kInf, -kInf}) {
            SCOPED_TRACE(std::string(d.name) + ", centre x " + std::to_string(bad));
            std::vector<Point2f> path = walk(start, 1.8f, 2.4f, 120);
            const std::size_t badFrame = 40;
            path[badFrame].x = bad;
            Track track(d.startIdx, d.endIdx, start);
            GaussianFilter filter = evaluated(track);
            ASSERT_NE(filter.trendFollow(), nullptr);
            for (std::size_t k = track.windowLen() - 1; k < path.size(); ++k) {
                SCOPED_TRACE(k);
                const Point2f p = filter.apply(track.windowEndingAt(path, k));
                // A following window keeps its place while the projection is not a number.
                ASSERT_TRUE(isFinitePoint(p));
                if (k >= badFrame + track.windowLen()) {
                    // The trend starts again from the first window without the bad centre.
                    ASSERT_TRUE(isFinitePoint(filter.trendFollow()->level()));
                    ASSERT_TRUE(isFinitePoint(filter.trendFollow()->trend()));
                }
            }
            EXPECT_TRUE(filter.trendFollow()->isFollowing());
            EXPECT_NEAR(distance(filter.lastOutput(), path[path.size() - 1 - track.delay()]), kTrailFloor, 1e-3);
        }
    }
}

}  // namespace
