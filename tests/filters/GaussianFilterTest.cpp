// The Gaussian filter: its kernel and the lines that log it, the weighted centre,
// the spread that drives the static gate, the gate and ramp sequences, seeding and reset.
#include <gtest/gtest.h>

#include <android/log.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "common/FrameQueue.h"
#include "filters/GaussianFilter.h"
#include "support/LogCapture.h"

namespace {

using lunavel::FrameQueue;
using lunavel::GaussianFilter;
using lunavel::testing::functionOf;
using lunavel::testing::LogCapture;
using lunavel::testing::messageOf;

// NaN never compares equal to itself, so tests that expect one back must compare bits, as
// expectSamePoint does, and not values.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Item j of a window carries the smoothedPoint (1000 + j, 2000 + j), so a seed shows where it came from.
Point2f seedOf(std::size_t j) { return Point2f{1000.0f + static_cast<float>(j), 2000.0f + static_cast<float>(j)}; }

// A buffer as the engine hands it over, oldest item first.
class Window {
public:
    // The queue's capacity equals the number of centres, so every window is exactly full and index
    // j in the queue is index j in the vector. An empty vector gives an empty queue, which the
    // zero-length test relies on.
    explicit Window(const std::vector<Point2f>& centres) : queue_(centres.size()) {
        for (std::size_t j = 0; j < centres.size(); ++j) {
            BufferItem item{};
            item.centerPoint = centres[j];
            item.smoothedPoint = seedOf(j);
            queue_.pushBack(item);
        }
    }
    // The length comes from xs alone and ys is read at the same indices, so ys must be at least as
    // long as xs.
    Window(const std::vector<float>& xs, const std::vector<float>& ys) : Window(zip(xs, ys)) {}

    // Five items whose x spread is about 23.7 (moving at threshold 20), newest at `newest`.
    static std::vector<Point2f> moving(Point2f newest) {
        // With x offsets -60, -45, -30, -15 and 0 the mean is -30 and the squared deviations are
        // 900, 225, 0, 225 and 900. Their sum 2250 over 4 is 562.5, whose root is 23.72. y stays
        // constant, so only x carries the motion.
        std::vector<Point2f> centres;
        for (const float back : {60.0f, 45.0f, 30.0f, 15.0f, 0.0f}) {
            centres.push_back(Point2f{newest.x - back, newest.y});
        }
        return centres;
    }
    // Five items at one point: no spread at all.
    static std::vector<Point2f> still(Point2f at) { return std::vector<Point2f>(5, at); }

    // Replaces only the seed and leaves the centre alone, so gate and weighted centre are
    // unaffected. Returning the window lets a call chain straight into queue(). The index must lie
    // inside the window.
    Window& withSeed(std::size_t j, Point2f smoothed) {
        queue_[j].smoothedPoint = smoothed;
        return *this;
    }
    // The reference points into this object. A temporary such as Window(...).queue() is fine as a
    // call argument, because the temporary lives until the full expression ends, but the reference
    // must not be stored beyond it.
    const FrameQueue& queue() const { return queue_; }

private:
    static std::vector<Point2f> zip(const std::vector<float>& xs, const std::vector<float>& ys) {
        std::vector<Point2f> centres;
        for (std::size_t j = 0; j < xs.size(); ++j) {
            centres.push_back(Point2f{xs[j], ys[j]});
        }
        return centres;
    }

    FrameQueue queue_;
};

// Copying the bytes is the defined way to read a float's representation; reading it through a cast
// pointer would break the aliasing rules.
uint32_t bitsOf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Stricter than comparing floats: one unit in the last place fails, and so does 0.0 against -0.0.
// In return, a NaN matches a NaN with the same bits, which the seed tests need.
void expectSamePoint(const Point2f& actual, const Point2f& expected) {
    EXPECT_EQ(bitsOf(actual.x), bitsOf(expected.x)) << actual.x << " vs " << expected.x;
    EXPECT_EQ(bitsOf(actual.y), bitsOf(expected.y)) << actual.y << " vs " << expected.y;
}

// "[function.line] " with the line number left-justified in four characters.
void expectPrefix(const std::string& text, const std::string& function) {
    // Built once, on the first call, and then reused, since compiling a regex for every log line
    // is slow. The digits and the blanks are separate groups so that the padding can be measured.
    static const std::regex prefix(R"(^\[([A-Za-z]+)\.(\d+)( *)\] Lunavel LOG: )");
    std::smatch match;
    // A failed ASSERT leaves only this helper, not the calling test. It is needed here because the
    // groups below mean nothing without a match.
    ASSERT_TRUE(std::regex_search(text, match, prefix)) << text;
    EXPECT_EQ(match[1].str(), function);
    EXPECT_EQ(match[2].length() + match[3].length(), std::max<std::ptrdiff_t>(4, match[2].length())) << text;
}

// The weighted centre G of a window, as a filter that keeps moving returns it: with a
// threshold of 0 every spread counts as moving, so the third call's output is G itself.
Point2f weightedCentre(int32_t startIdx, int32_t endIdx, int32_t sigma, const FrameQueue& queue) {
    // The first call leaves the static state and holds, the second returns the ramp's midpoint,
    // and the third is the first to return G. The window must have the filter's length and more
    // than one item, and its spread must not be NaN on both axes, or the filter never starts
    // moving.
    GaussianFilter filter(startIdx, endIdx, sigma, 0.0f);
    filter.apply(queue);
    filter.apply(queue);
    return filter.apply(queue);
}

// Each weight is exp(-offset² / (2 sigma²)) divided by the total. For -1..1 and sigma 5 the outer
// terms are exp(-0.02) = 0.980199 and the middle one is 1, so the total is 2.960397 and the
// weights come to 0.331104, 0.337792 and 0.331104.
TEST(GaussianFilter, KernelCoefficientsAndTheirLogLines) {
    struct Case {
        int32_t startIdx;
        int32_t endIdx;
        int32_t sigma;
        const char* sigmaLine;
        std::vector<const char*> weights;
    };
    const Case cases[] = {
        {-4, 0, 5, "[GaussianFilter] sigma: 5.000000", {"0.162641", "0.187082", "0.206757", "0.219542", "0.223977"}},
        {-1, 1, 5, "[GaussianFilter] sigma: 5.000000", {"0.331104", "0.337792", "0.331104"}},
        {-2, 2, 5, "[GaussianFilter] sigma: 5.000000", {"0.192051", "0.203926", "0.208046", "0.203926", "0.192051"}},
        {-4, 0, 2, "[GaussianFilter] sigma: 2.000000", {"0.045892", "0.110088", "0.205672", "0.299251", "0.339096"}},
        {-4, 0, -2, "[GaussianFilter] sigma: -2.000000", {"0.045892", "0.110088", "0.205672", "0.299251", "0.339096"}},
        // Sigma 0: all weight on the offset nearest 0, exactly, and no NaN anywhere.
        {-4, 0, 0, "[GaussianFilter] sigma: 0.000000", {"0.000000", "0.000000", "0.000000", "0.000000", "1.000000"}},
        {-2, 2, 0, "[GaussianFilter] sigma: 0.000000", {"0.000000", "0.000000", "1.000000", "0.000000", "0.000000"}},
        {2, 4, 0, "[GaussianFilter] sigma: 0.000000", {"1.000000", "0.000000", "0.000000"}},
        {-6, -4, 0, "[GaussianFilter] sigma: 0.000000", {"0.000000", "0.000000", "1.000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startIdx << ".." << c.endIdx << " sigma " << c.sigma);
        // The capture has to exist before the filter does, because the constructor is what writes
        // the lines.
        LogCapture capture;
        const GaussianFilter filter(c.startIdx, c.endIdx, c.sigma, 20.0f);
        const auto lines = capture.lines();
        const std::size_t n = c.weights.size();
        // One line for sigma and one for each weight. This is an ASSERT because the loop below
        // indexes lines[j + 1] without a further check.
        ASSERT_EQ(lines.size(), n + 1);
        for (const auto& line : lines) {
            EXPECT_EQ(line.priority, ANDROID_LOG_INFO);
            EXPECT_EQ(line.tag, "Smooth_ALGO");
        }
        expectPrefix(lines[0].text, "GaussianFilter");
        // The logged sigma keeps its sign, although the weights for -2 equal those for 2.
        EXPECT_EQ(messageOf(lines[0].text), c.sigmaLine);

        EXPECT_EQ(filter.windowLen(), n);
        EXPECT_EQ(filter.sigma(), static_cast<double>(c.sigma));
        ASSERT_EQ(filter.kernel().size(), n);
        double total = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            SCOPED_TRACE(j);
            const double k = filter.kernel()[j];
            expectPrefix(lines[j + 1].text, "getGaussianFilterOneD");
            EXPECT_EQ(messageOf(lines[j + 1].text), c.weights[j]);
            ASSERT_FALSE(std::isnan(k));
            if (c.sigma == 0) {
                // With sigma 0 the weights are set to exactly 0 or 1, so no tolerance is allowed.
                EXPECT_EQ(k, std::stod(c.weights[j]));
            } else {
                // The expected text has six decimals, so the true value may lie half a unit of the
                // last one, 5e-7, away from it.
                EXPECT_NEAR(k, std::stod(c.weights[j]), 5e-7);
            }
            // In a range symmetric about 0, positions j and n - 1 - j hold opposite offsets with
            // the same square, so their weights must agree exactly and not just closely.
            if (c.startIdx == -c.endIdx) {
                EXPECT_EQ(k, filter.kernel()[n - 1 - j]);
            }
            total += k;
        }
        // Scaling rounds each weight separately, so the sum may miss 1 by a few units in the last
        // place of a double.
        EXPECT_NEAR(total, 1.0, 1e-12);
    }
}

TEST(GaussianFilter, KernelIsScaledByTheReciprocalOfItsTotal) {
    // Dividing by the total instead rounds the outer pair of -1..1 and the first three of sigma 2 differently.
    struct Case {
        int32_t startIdx;
        int32_t endIdx;
        int32_t sigma;
        std::vector<double> kernel;
    };
    // The values are hexadecimal literals because those name one exact double each; a shortened
    // decimal could hide the last-bit difference this test looks for.
    const Case cases[] = {
        {-4,
         0,
         5,
         {0x1.4d16bf3d8610cp-3, 0x1.7f24b4c450204p-3, 0x1.a7705d5dca3bep-3, 0x1.c19f780a83c51p-3,
          0x1.cab4b695dbcdfp-3}},
        {-1, 1, 5, {0x1.530cdcc3699b5p-2, 0x1.59e646792cc93p-2, 0x1.530cdcc3699b5p-2}},
        {-4,
         0,
         2,
         {0x1.77f1d70a7265bp-5, 0x1.c2ec160b9dd0cp-4, 0x1.a537802829cbcp-3, 0x1.326ef42ccbedbp-2,
          0x1.5b3c0b5ae96b7p-2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startIdx << ".." << c.endIdx << " sigma " << c.sigma);
        const GaussianFilter filter(c.startIdx, c.endIdx, c.sigma, 20.0f);
        // Comparing the vectors compares length and every element with ==, so there is no
        // tolerance at all.
        EXPECT_EQ(filter.kernel(), c.kernel);
    }
}

TEST(GaussianFilter, NegativeSigmaBuildsTheKernelOfItsAbsoluteValue) {
    const GaussianFilter negative(-2, 2, -3, 20.0f);
    const GaussianFilter positive(-2, 2, 3, 20.0f);
    // The getter reports sigma as it was passed in; only the kernel ignores the sign.
    EXPECT_EQ(negative.sigma(), -3.0);
    EXPECT_EQ(negative.kernel(), positive.kernel());
}

TEST(GaussianFilter, OffsetsWhoseSquareLeavesInt32) {
    // 46341 squared is above INT32_MAX; a 32-bit square would wrap and poison the kernel.
    LogCapture capture;
    // 46340² is 2147395600 and still fits, while 46341² is 2147488281 and does not, so the two
    // offsets sit on either side of the limit. The exponents differ by only 92681 / (2 * 46341²),
    // about 2.16e-5, which puts the weights about 5.4e-6 to either side of one half.
    const GaussianFilter filter(46340, 46341, 46341, 20.0f);
    ASSERT_EQ(filter.kernel().size(), 2u);
    EXPECT_NEAR(filter.kernel()[0], 0.5000053947325823, 1e-12);
    EXPECT_NEAR(filter.kernel()[1], 0.49999460526741774, 1e-12);
    const auto texts = capture.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(messageOf(texts[1]), "0.500005");
    EXPECT_EQ(messageOf(texts[2]), "0.499995");
}

TEST(GaussianFilter, EmptyRangeBuildsNoKernelAndMatchesNoBuffer) {
    LogCapture capture;
    // The end lies before the start, so there are no offsets to weigh. Construction must still
    // succeed and log sigma.
    GaussianFilter filter(3, 0, 5, 20.0f);
    EXPECT_TRUE(filter.kernel().empty());
    ASSERT_EQ(capture.texts().size(), 1u);  // the sigma line only
    EXPECT_EQ(functionOf(capture.texts()[0]), "GaussianFilter");

    const Window two(std::vector<Point2f>{{10.0f, 10.0f}, {20.0f, 20.0f}});
    const Window five(Window::still(Point2f{320.0f, 240.0f}));
    // Both windows are named variables, so the pointers in the list stay valid for the whole loop.
    for (const FrameQueue* queue : {&two.queue(), &five.queue()}) {
        SCOPED_TRACE(queue->size());
        expectSamePoint(filter.apply(*queue), Point2f{0.0f, 0.0f});
        // (-1, -1) is the mark for no output yet. The origin returned for a refused window must
        // not be stored as the last output, or later calls would hold it.
        expectSamePoint(filter.lastOutput(), Point2f{-1.0f, -1.0f});
    }
}

TEST(GaussianFilter, WrongWindowLengthReturnsOriginAndChangesNothing) {
    GaussianFilter filter(-4, 0, 5, 20.0f);
    // Leave the initial state first, so that an unwanted change would show.
    filter.apply(Window(Window::moving(Point2f{400.0f, 300.0f})).queue());
    // These two checks prove that the filter has left its initial state; without them the
    // comparisons below could pass on a filter that never changed.
    ASSERT_FALSE(filter.isStatic());
    ASSERT_TRUE(filter.ramp().isActive());
    const Point2f last = filter.lastOutput();
    const int32_t position = filter.ramp().position();

    LogCapture capture;
    // 4 and 6 are the direct neighbours of the accepted length 5, and 0 is the empty queue. A
    // longer buffer is refused just like a shorter one, not trimmed.
    for (const std::size_t size : {0u, 1u, 2u, 4u, 6u}) {
        SCOPED_TRACE(size);
        // The points lie far from the origin, so a window that was smoothed by mistake could not
        // pass for the refusal.
        const Window window(std::vector<Point2f>(size, Point2f{500.0f, 500.0f}));
        expectSamePoint(filter.apply(window.queue()), Point2f{0.0f, 0.0f});
        expectSamePoint(filter.lastOutput(), last);
        EXPECT_FALSE(filter.isStatic());
        EXPECT_EQ(filter.ramp().position(), position);
    }
    // The capture began after construction, so the kernel's lines are not in it, and a refused
    // window must log nothing.
    EXPECT_TRUE(capture.texts().empty());
}

TEST(GaussianFilter, WeightedCentreAccumulatesFusedInFloat) {
    struct Case {
        const char* what;
        int32_t startIdx;
        std::vector<float> values;
        float expected;
    };
    // The expected values depend on the last bit of the arithmetic. The products are formed in
    // double, added in one fused step and rounded to float after each item; changing the type of
    // either part or splitting the step moves the result.
    const Case cases[] = {
        // A product rounded on its own before the sum would give 0x1.7ac138p+9.
        {"fused multiply-add", -1, {0x1.85d9c6p-21f, 0x1.77013ep+10f}, 0x1.7ac13ap+9f},
        // An accumulator kept in double gives 0x1.b33844p+9, products in float 0x1.b33842p+9.
        {"float accumulator, double products", -4, {46.75f, 959.75f, 1232.0f, 775.0f, 1153.75f}, 0x1.b33846p+9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each axis on its own, the other one held at 320.
        for (const bool onY : {false, true}) {
            SCOPED_TRACE(onY ? "y" : "x");
            const std::vector<float> other(c.values.size(), 320.0f);
            const Window window = onY ? Window(other, c.values) : Window(c.values, other);
            const Point2f g = weightedCentre(c.startIdx, 0, 5, window.queue());
            // Exact comparison on purpose. Hexfloat prints the actual value in the notation of the
            // table, which makes a last-bit difference readable.
            EXPECT_EQ(onY ? g.y : g.x, c.expected) << std::hexfloat << (onY ? g.y : g.x);
            // The constant axis need not return exactly 320, because the running sum is rounded at
            // each step. Floats near 320 are about 3e-5 apart, so the tolerance covers about three
            // steps.
            EXPECT_NEAR(onY ? g.x : g.y, 320.0f, 1e-4);
        }
    }
}

// The gate takes the sample deviation of each axis and counts the subject as moving when either
// one reaches the threshold. For 80, 80, 100, 120, 120 the mean is 100 and the squares sum to
// 1600; over 4 that is 400, so the deviation is exactly 20 and equality counts as moving.
TEST(GaussianFilter, SpreadOfTheWindowDecidesWhetherTheSubjectMoves) {
    struct Case {
        const char* what;
        std::vector<float> xs;
        std::vector<float> ys;
        float threshold;
        bool moving;
    };
    const std::vector<float> flat(5, 240.0f);
    const std::vector<float> wide = {0.0f, 15.0f, 30.0f, 45.0f, 60.0f};  // deviation 23.72
    const Case cases[] = {
        {"deviation 15.81", {0.0f, 10.0f, 20.0f, 30.0f, 40.0f}, flat, 20.0f, false},
        {"deviation 23.72", wide, flat, 20.0f, true},
        {"divisor n - 1: 20.12, by n it would be 18", {0.0f, 0.0f, 0.0f, 0.0f, 45.0f}, flat, 20.0f, true},
        {"deviation exactly the threshold", {80.0f, 80.0f, 100.0f, 120.0f, 120.0f}, flat, 20.0f, true},
        {"just below the threshold", {80.0f, 80.0f, 100.0f, 120.0f, 120.0f}, flat, std::nextafter(20.0f, 21.0f), false},
        {"y alone", flat, wide, 20.0f, true},
        {"y alone, exactly the threshold", flat, {80.0f, 80.0f, 100.0f, 120.0f, 120.0f}, 20.0f, true},
        {"both axes", wide, {0.0f, 10.0f, 20.0f, 30.0f, 40.0f}, 20.0f, true},
        // Squares summed without the fused multiply-add give 0x1.81f304p+8, below.
        {"fused squared deviations reach the threshold",
         {562.4375f, 22.375f, 323.859375f, 806.671875f, 997.8125f},
         flat,
         0x1.81f306p+8f,
         true},
        {"fused squared deviations reach the threshold on y",
         flat,
         {562.4375f, 22.375f, 323.859375f, 806.671875f, 997.8125f},
         0x1.81f306p+8f,
         true},
        {"NaN deviation counts as below", {0.0f, 0.0f, kNaN, 0.0f, 0.0f}, flat, 20.0f, false},
        {"NaN on x, moving on y", {0.0f, 0.0f, kNaN, 0.0f, 0.0f}, wide, 20.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new filter for each case, since a moving window switches the state and starts the
        // ramp, and the next case would then be judged from there.
        GaussianFilter filter(-4, 0, 5, c.threshold);
        const Window window(c.xs, c.ys);
        // From the initial static state the output is held whatever the spread.
        expectSamePoint(filter.apply(window.queue()), seedOf(3));
        // The state and the ramp change in the same call: a window that moves clears the static
        // flag and starts the ramp, and one that does not leaves both as they were.
        EXPECT_EQ(filter.isStatic(), !c.moving);
        EXPECT_EQ(filter.ramp().isActive(), c.moving);
    }
}

// One call in a sequence. The expected point is the output of that call, and the two flags
// describe the filter after it, not before.
struct Frame {
    const char* what;
    std::vector<Point2f> centres;
    Point2f expected;
    bool isStatic;
    bool rampActive;
};

// Sigma 0 makes G the newest centre exactly, so every expected point is plain.
void runSequence(GaussianFilter& filter, const std::vector<Frame>& frames, Point2f seed) {
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.what);
        Window window(frame.centres);
        // Every frame carries the seed at position 3, the second-newest of five, but it is read
        // only while the filter has no last output. Later frames therefore also prove that it is
        // then ignored.
        window.withSeed(3, seed);
        expectSamePoint(filter.apply(window.queue()), frame.expected);
        // What is returned must also be what is remembered, because the next hold or midpoint
        // starts from it.
        expectSamePoint(filter.lastOutput(), frame.expected);
        EXPECT_EQ(filter.isStatic(), frame.isStatic);
        EXPECT_EQ(filter.ramp().isActive(), frame.rampActive);
    }
}

TEST(GaussianFilter, StartingAndStoppingGoThroughOneMidpoint) {
    GaussianFilter filter(-4, 0, 0, 20.0f);
    // The two changes are not alike. On starting, the old point is held for one more call and then
    // goes half way, from (100, 100) and (120, 90) to (110, 95). On stopping, G is still returned
    // once, and the midpoint of (190, 55) and (200, 51.5), which is (195, 53.25), is then held.
    const std::vector<Frame> frames = {
        {"standing: the seed", Window::still({300.0f, 300.0f}), {100.0f, 100.0f}, true, false},
        {"standing: held", Window::still({310.0f, 290.0f}), {100.0f, 100.0f}, true, false},
        {"starts moving: still held", Window::moving({130.0f, 70.0f}), {100.0f, 100.0f}, false, true},
        {"midpoint to G", Window::moving({120.0f, 90.0f}), {110.0f, 95.0f}, false, false},
        {"moving: G", Window::moving({160.0f, 70.0f}), {160.0f, 70.0f}, false, false},
        {"moving: G again", Window::moving({180.5f, 60.25f}), {180.5f, 60.25f}, false, false},
        {"comes to rest: G", Window::still({190.0f, 55.0f}), {190.0f, 55.0f}, true, true},
        {"midpoint to G", Window::still({200.0f, 51.5f}), {195.0f, 53.25f}, true, false},
        {"held", Window::still({205.0f, 49.0f}), {195.0f, 53.25f}, true, false},
        {"held whatever G is", Window::still({0.3f, 7.7f}), {195.0f, 53.25f}, true, false},
    };
    runSequence(filter, frames, Point2f{100.0f, 100.0f});
}

TEST(GaussianFilter, SpreadIsNotLookedAtWhileTheRampRuns) {
    GaussianFilter filter(-4, 0, 0, 20.0f);
    // The ramp takes one call, and that call ignores the spread, so a change during it is noticed
    // one call late. In the second frame the window is already still, yet the output is the
    // midpoint of (100, 100) and (300, 200) and the state stays moving.
    const std::vector<Frame> frames = {
        {"starts moving", Window::moving({400.0f, 300.0f}), {100.0f, 100.0f}, false, true},
        {"stops during the ramp: midpoint, still moving",
         Window::still({300.0f, 200.0f}),
         {200.0f, 150.0f},
         false,
         false},
        {"first call after the ramp sees the rest", Window::still({300.0f, 200.0f}), {300.0f, 200.0f}, true, true},
        {"moves during the ramp: midpoint, still static",
         Window::moving({500.0f, 100.0f}),
         {400.0f, 150.0f},
         true,
         false},
        {"first call after the ramp sees the motion", Window::moving({600.0f, 0.0f}), {400.0f, 150.0f}, false, true},
    };
    runSequence(filter, frames, Point2f{100.0f, 100.0f});
}

TEST(GaussianFilter, SeedIsTheItemJustBeforeTheOutputItem) {
    struct Case {
        int32_t startIdx;
        int32_t endIdx;
        std::size_t seedPosition;
    };
    // The position is -1 - startIdx when that falls inside the window. For -2..2 it is 1. For 0..4
    // it would be -1 and for -9..-5 it would be 8, both outside five items, so the second-newest,
    // position 3, is used.
    const Case cases[] = {
        {-4, 0, 3},   // no delay: the previous output, second-newest
        {-2, 2, 1},   // delay 2: kernel offset -1
        {-1, 1, 0},   // delay 1
        {-1, 0, 0},   // two items
        {-5, -1, 4},  // offset -1 is the newest item
        {0, 4, 3},    // offset -1 outside the window: second-newest
        {-9, -5, 3},  // likewise, beyond the newest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startIdx << ".." << c.endIdx);
        GaussianFilter filter(c.startIdx, c.endIdx, 5, 20.0f);
        const std::size_t n = static_cast<std::size_t>(c.endIdx - c.startIdx + 1);
        // All centres are equal, so the filter stays static and hands the seed back unchanged;
        // since each item has its own seed, the result names the item it came from.
        const Window window(std::vector<Point2f>(n, Point2f{320.0f, 240.0f}));
        expectSamePoint(filter.apply(window.queue()), seedOf(c.seedPosition));
    }
}

TEST(GaussianFilter, MissingLastOutputIsTakenAgainOnEveryCall) {
    struct Case {
        const char* what;
        Point2f firstSeed;
        Point2f secondOutput;
    };
    // A last output counts as missing unless at least one coordinate is 0 or more. NaN fails that
    // comparison as a negative number does, so (NaN, -1) is seeded again, while (0, -1) and (-5,
    // 10) are kept.
    const Case cases[] = {
        {"both negative: seeded again", {-1.0f, -1.0f}, {70.0f, 80.0f}},
        {"NaN and negative: seeded again", {kNaN, -1.0f}, {70.0f, 80.0f}},
        {"one coordinate at 0: kept", {0.0f, -1.0f}, {0.0f, -1.0f}},
        {"one coordinate positive: kept", {-5.0f, 10.0f}, {-5.0f, 10.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GaussianFilter filter(-4, 0, 5, 20.0f);
        Window first(Window::still({320.0f, 240.0f}));
        expectSamePoint(filter.apply(first.withSeed(3, c.firstSeed).queue()), c.firstSeed);
        Window second(Window::still({320.0f, 240.0f}));
        // The second window offers another seed, (70, 80). Getting it back means the stored point
        // was taken as missing; getting the first one back means it was held.
        expectSamePoint(filter.apply(second.withSeed(3, {70.0f, 80.0f}).queue()), c.secondOutput);
    }
}

TEST(GaussianFilter, ResetReturnsToTheStateAfterConstruction) {
    GaussianFilter filter(-4, 0, 0, 20.0f);
    const std::vector<double> kernel = filter.kernel();
    // One moving window changes all the mutable state at once: the last output, the static flag
    // and the ramp.
    filter.apply(Window(Window::moving({400.0f, 300.0f})).queue());
    ASSERT_FALSE(filter.isStatic());
    ASSERT_TRUE(filter.ramp().isActive());

    LogCapture capture;
    EXPECT_EQ(filter.reset(), 0);
    EXPECT_TRUE(capture.texts().empty());
    expectSamePoint(filter.lastOutput(), Point2f{-1.0f, -1.0f});
    EXPECT_TRUE(filter.isStatic());
    EXPECT_FALSE(filter.ramp().isActive());
    // What the constructor derived from its arguments has to survive a reset; only the running
    // state goes back.
    EXPECT_EQ(filter.kernel(), kernel);
    EXPECT_EQ(filter.windowLen(), 5u);
    EXPECT_EQ(filter.sigma(), 0.0);

    // Widely spread, yet the first call holds the seed; the second goes half way to G.
    const std::vector<Frame> frames = {
        {"after reset: the seed", Window::moving({900.0f, 700.0f}), {100.0f, 100.0f}, false, true},
        {"then the midpoint", Window::moving({900.0f, 700.0f}), {500.0f, 400.0f}, false, false},
    };
    // The same filter goes on here, so these frames show that the old output is gone: the first
    // call returns the new seed (100, 100), and the second its midpoint with (900, 700), which is
    // (500, 400).
    runSequence(filter, frames, Point2f{100.0f, 100.0f});
}

TEST(GaussianFilter, SingleItemWindowReturnsItsWeightedCentreAndKeepsItsState) {
    // With one item the divisor n - 1 of the deviation would be 0, so there is no spread to judge.
    // The only weight is 1 and the item comes back exactly.
    GaussianFilter filter(0, 0, 5, 20.0f);
    ASSERT_EQ(filter.windowLen(), 1u);
    const Window window({{37.5f, 12.25f}});
    // The second call shows that the first left nothing behind: no last output, no change of state
    // and no ramp.
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        expectSamePoint(filter.apply(window.queue()), Point2f{37.5f, 12.25f});
        expectSamePoint(filter.lastOutput(), Point2f{-1.0f, -1.0f});
        EXPECT_TRUE(filter.isStatic());
        EXPECT_FALSE(filter.ramp().isActive());
    }

    // Here the empty queue does have the filter's length, so the length check alone would let it
    // through. The result must still be the origin, with no output stored.
    GaussianFilter none(1, 0, 5, 20.0f);  // windowLen 0
    const Window empty(std::vector<Point2f>{});
    expectSamePoint(none.apply(empty.queue()), Point2f{0.0f, 0.0f});
    expectSamePoint(none.lastOutput(), Point2f{-1.0f, -1.0f});
}

}  // namespace
