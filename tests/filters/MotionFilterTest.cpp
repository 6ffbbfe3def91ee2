// The motion filter: steps from the motion per frame, continuation of the last step,
// the equality rules, the seed item and its clamping, reset.
#include <gtest/gtest.h>

#include <android/log.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "common/FrameQueue.h"
#include "filters/MotionFilter.h"
#include "support/LogCapture.h"

namespace {

using lunavel::FrameQueue;
using lunavel::MotionFilter;
using lunavel::testing::functionOf;
using lunavel::testing::LogCapture;
using lunavel::testing::messageOf;

// Every ordered comparison with NaN is false, so a rule fed this value cannot fire through a `>`
// or `>=` test.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Buffered items; smoothedPoint is set apart from every centre so that a seed taken from it would show.
class Window {
public:
    // The queue gets exactly as many places as there are centres, so nothing is pushed out while
    // it fills, and an empty vector gives a queue of capacity 0.
    explicit Window(const std::vector<Point2f>& centres) : queue_(centres.size()) {
        for (const Point2f& centre : centres) {
            BufferItem item{};
            item.centerPoint = centre;
            item.smoothedPoint = Point2f{7.0f, 7.0f};
            queue_.pushBack(item);
        }
    }
    // Five items: oldest, three at `seed` (the items that curIdx 2..4 name), newest.
    Window(Point2f oldest, Point2f seed, Point2f newest)
        : Window(std::vector<Point2f>{oldest, seed, seed, seed, newest}) {}

    const FrameQueue& queue() const { return queue_; }

private:
    FrameQueue queue_;
};

// Non-fatal, so one wrong axis does not hide the other. A NaN result fails as well, because
// EXPECT_FLOAT_EQ does not hold NaN equal to a number.
void expectPoint(const Point2f& actual, const Point2f& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
}

// Brings a fresh filter to lastOutput `last` and lastStep `step`; |step| must reach
// the threshold on an axis where it is not 0.
void prime(MotionFilter& filter, Point2f last, Point2f step) {
    // Works backwards from the wanted state. For last (500, 300) and step (30, -25) the start is
    // (470, 325) and the newest (620, 200). The motion is (150, -125) over 5 items, so (30, -25)
    // per frame, and seed plus step gives (500, 300). A filter that already has an output would
    // not take the seed.
    const Point2f start{last.x - step.x, last.y - step.y};
    const Window window(start, start, Point2f{start.x + 5.0f * step.x, start.y + 5.0f * step.y});
    filter.apply(window.queue());
    expectPoint(filter.lastOutput(), last);
    expectPoint(filter.lastStep(), step);
}

// The capture has to exist before the filter does, since the line under test is written by the
// constructor. The output (-1, -1) is the unset mark that makes the first apply() take a seed.
TEST(MotionFilter, ConstructionLogsItsArgumentsAndStartsUnset) {
    LogCapture capture;
    const MotionFilter filter(3, 20.0f, 100.5f);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, ANDROID_LOG_INFO);
    EXPECT_EQ(lines[0].tag, "Smooth_ALGO");
    EXPECT_EQ(functionOf(lines[0].text), "MotionFilter");
    EXPECT_EQ(messageOf(lines[0].text), "[MotionFilter] curIdx: 3, staticThres: 20.000000, distanceThres: 100.500000");
    expectPoint(filter.lastStep(), Point2f{0.0f, 0.0f});
    expectPoint(filter.lastOutput(), Point2f{-1.0f, -1.0f});
}

TEST(MotionFilter, FewerThanTwoItemsReturnOriginAndChangeNothing) {
    MotionFilter filter(3, 20.0f, 100.0f);
    // Gives the filter a step and an output that are neither zero nor the unset mark, so any write
    // by the short windows would be noticed.
    prime(filter, Point2f{500.0f, 300.0f}, Point2f{30.0f, -25.0f});
    // Started after construction, so the constructor's own line is not among the captured texts.
    LogCapture capture;
    for (const std::size_t size : {0u, 1u}) {
        SCOPED_TRACE(size);
        const Window window(std::vector<Point2f>(size, Point2f{900.0f, 900.0f}));
        // The returned origin is not stored: lastOutput() still gives the primed point on the next
        // line.
        expectPoint(filter.apply(window.queue()), Point2f{0.0f, 0.0f});
        expectPoint(filter.lastOutput(), Point2f{500.0f, 300.0f});
        expectPoint(filter.lastStep(), Point2f{30.0f, -25.0f});
    }
    EXPECT_TRUE(capture.texts().empty());
}

// One apply() and the state expected after it. `output` is checked both as the return value and as
// lastOutput().
struct Call {
    const char* what;
    Point2f oldest;
    Point2f seed;
    Point2f newest;
    Point2f output;
    Point2f step;
};

// The rows share one filter, so each starts from the output and step the row before it left.
// Reordering or removing a row changes what the later ones must expect.
void runCalls(MotionFilter& filter, const std::vector<Call>& calls) {
    for (const Call& call : calls) {
        SCOPED_TRACE(call.what);
        const Window window(call.oldest, call.seed, call.newest);
        expectPoint(filter.apply(window.queue()), call.output);
        expectPoint(filter.lastOutput(), call.output);
        expectPoint(filter.lastStep(), call.step);
    }
}

TEST(MotionFilter, StepsFromTheMotionPerFrameOrStandsStill) {
    MotionFilter filter(3, 20.0f, 100.0f);
    // Only a filter without an output reads the seed, so this point has no effect after the first
    // row. Taken by mistake, it would pull the output to about (1, 1).
    const Point2f any{1.0f, 1.0f};
    runCalls(filter, {
                         {"seeded from the third item", {500, 300}, {500, 300}, {500, 300}, {500, 300}, {0, 0}},
                         // x: 150 / 5 = 30 per frame; y: 2 per frame, 10 from the output.
                         {"x moves, y does not", {0, 300}, any, {150, 310}, {530, 300}, {30, 0}},
                         // x: 12 per frame; the newest is 370 behind the output, against the last step.
                         {"slow and behind", {100, 300}, any, {160, 300}, {530, 300}, {0, 0}},
                     });
}

TEST(MotionFilter, LastStepContinuesWhileTheSubjectIsFarAheadInItsDirection) {
    MotionFilter filter(3, 20.0f, 100.0f);
    // The distance runs from the last output to the newest centre: 290 - 100 = 190, then 160, then
    // 130, each above 100, so the step of 30 goes on. At output 190 it is exactly 100 and the step
    // drops to 0. Only a motion of 100 / 5 = 20 per frame starts a new one.
    runCalls(
        filter,
        {
            {"seed 70 plus 30 per frame", {0, 300}, {70, 300}, {150, 300}, {100, 300}, {30, 0}},
            // 8 per frame, the newest 190 ahead.
            {"continues", {250, 300}, {0, 0}, {290, 300}, {130, 300}, {30, 0}},
            {"continues while more than 100 ahead", {250, 300}, {0, 0}, {290, 300}, {160, 300}, {30, 0}},
            {"130 ahead", {250, 300}, {0, 0}, {290, 300}, {190, 300}, {30, 0}},
            {"exactly 100 ahead: stops", {250, 300}, {0, 0}, {290, 300}, {190, 300}, {0, 0}},
            {"a step of 0 stays 0 however far ahead", {950, 300}, {0, 0}, {1000, 300}, {190, 300}, {0, 0}},
            {"until the motion per frame reaches the threshold", {900, 300}, {0, 0}, {1000, 300}, {210, 300}, {20, 0}},
        });
}

TEST(MotionFilter, EqualityAndNaNRules) {
    struct Case {
        const char* what;
        float last;
        float lastStep;
        float oldest;
        float newest;
        float step;
        // Rows that leave this out run with 100. Only the last two set it, to bring the distance
        // test out of the way.
        float distanceThres = 100.0f;
    };
    // All motion is along x. 99.99 / 5 = 19.998 misses the threshold of 20 that 100 / 5 meets.
    // From 100, a newest of 200 is 100 away and stops, while 200.5 continues. Direction is the
    // sign of distance times last step: -105 * 30 is negative and stops, -190 * -30 is positive
    // and continues.
    const Case cases[] = {
        {"motion per frame equal to the threshold", 500, 0, 0, 100, 20},
        {"just below it", 500, 0, 0, 99.99f, 0},
        {"backwards at the threshold", 500, 0, 100, 0, -20},
        {"distance equal to distanceThres", 100, 30, 190, 200, 0},
        {"distance just beyond", 100, 30, 190.5f, 200.5f, 30},
        {"far, but against the last step", 100, 30, -10, -5, 0},
        {"a backward step continues backwards", 500, -30, 300, 310, -30},
        {"NaN newest: every rule fails", 100, 30, 150, kNaN, 0},
        {"NaN oldest: the continuation still applies", 100, 30, kNaN, 250, 30},
        // Any distance passes a negative distanceThres, but a product of 0 is not positive.
        {"no distance at all: the step stops", 100, 30, 190, 100, 0, -1.0f},
        {"a negative distanceThres lets a short distance continue", 100, 30, 190, 101, 30, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new filter for each row, because prime() relies on the seed being taken.
        MotionFilter filter(3, 20.0f, c.distanceThres);
        prime(filter, Point2f{c.last, 300.0f}, Point2f{c.lastStep, 0.0f});
        const Window window(Point2f{c.oldest, 300.0f}, Point2f{0.0f, 0.0f}, Point2f{c.newest, 300.0f});
        expectPoint(filter.apply(window.queue()), Point2f{c.last + c.step, 300.0f});
        expectPoint(filter.lastStep(), Point2f{c.step, 0.0f});
    }
}

TEST(MotionFilter, SeedIsTheCentreOfItemCurIdxClampedIntoTheWindow) {
    // `position` is the zero-based item expected for `curIdx`, which counts from 1: curIdx - 1,
    // held within 0 to 4.
    struct Case {
        int32_t curIdx;
        std::size_t position;
    };
    // The two extreme values matter because curIdx - 1 does not fit in int32_t for the smallest
    // one.
    const Case cases[] = {
        {std::numeric_limits<int32_t>::min(), 0}, {-3, 0}, {0, 0}, {1, 0}, {2, 1}, {5, 4}, {6, 4}, {100, 4},
        {std::numeric_limits<int32_t>::max(), 4},
    };
    // 0.8 per frame and at most 4 away: no step, so the output is the seed itself.
    std::vector<Point2f> centres;
    // Each centre is different, so a seed from a neighbouring item fails the comparison.
    for (std::size_t j = 0; j < 5; ++j) {
        centres.push_back(Point2f{10.0f + static_cast<float>(j), 20.0f + static_cast<float>(j)});
    }
    const Window window(centres);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curIdx);
        MotionFilter filter(c.curIdx, 20.0f, 100.0f);
        expectPoint(filter.apply(window.queue()), centres[c.position]);
    }
}

// A real output of (-10, -10) looks the same as the unset mark. Without a new seed the second row
// would stay at -10, as the motion is 0 and there is no last step to continue.
TEST(MotionFilter, OutputWithBothCoordinatesNegativeIsSeededAgain) {
    MotionFilter filter(3, 20.0f, 100.0f);
    runCalls(filter, {
                         {"negative seed", {-10, -10}, {-10, -10}, {-10, -10}, {-10, -10}, {0, 0}},
                         {"seeded again", {40, 50}, {40, 50}, {40, 50}, {40, 50}, {0, 0}},
                     });
}

TEST(MotionFilter, ResetForgetsStepAndOutputButKeepsTheSettings) {
    MotionFilter filter(3, 20.0f, 100.0f);
    // Both axes get a step other than 0, so a reset that cleared only one of them would fail.
    prime(filter, Point2f{100.0f, 300.0f}, Point2f{30.0f, -20.0f});
    LogCapture capture;
    EXPECT_EQ(filter.reset(), 0);
    EXPECT_TRUE(capture.texts().empty());
    expectPoint(filter.lastStep(), Point2f{0.0f, 0.0f});
    expectPoint(filter.lastOutput(), Point2f{-1.0f, -1.0f});
    // From the third item's centre; x reaches the threshold, y (4 per frame, 40 behind) does not.
    runCalls(filter, {
                         {"after reset", {0, 0}, {50, 60}, {100, 20}, {70, 60}, {20, 0}},
                     });
}

}  // namespace
