// The per-frame pipeline: look-ahead, warm-up mean, filtered results, history drops,
// the repeat rule, refused mappings, the recorder's rows.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/Smooth.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"

namespace {

using lunavel::EngineOptions;
using lunavel::Smooth;
using lunavel::testing::functionOf;
using lunavel::testing::kNoTuningFile;
using lunavel::testing::LogCapture;
using lunavel::testing::makeFrame;
using lunavel::testing::messageOf;
using lunavel::testing::readWholeFile;
using lunavel::testing::TempFile;
using lunavel::testing::TempFolder;
using lunavel::testing::withGeometry;

// Snapshot of one call. The buffer size and the cursor are read after the engine returns, so they
// show the state once any old frame has been dropped and the cursor has moved on, not the state
// the result was computed in.
struct Step {
    int32_t ret;
    SmoothOutput output;
    std::size_t buffered;
    int32_t cursor;
};

// Owns one engine and turns each call into a Step. The pointer is public so that tests can also
// reach the buffer, the view, the recorder and reset() between calls.
class Engine {
public:
    // The default tuning argument keeps a test on the built-in values. Passing a recorder folder
    // also switches the recorder on; without one, the options keep their defaults for both.
    explicit Engine(int32_t delayNum, int32_t streamType = 0, const std::string& tuning = kNoTuningFile,
                    std::optional<std::string> recorderFolder = std::nullopt) {
        EngineOptions options;
        options.tuningPath = tuning;
        if (recorderFolder) {
            options.recorderEnabled = true;
            options.recorderFolder = recorderFolder;
        }
        // The middle field is the platform, left at 0 here; delay and stream type are the two
        // values the tests vary.
        const AlgoInfo info{delayNum, 0, streamType};
        smooth = std::make_unique<Smooth>(&info, options);
    }

    Step feed(const SmoothInfo& frame) {
        // Value initialisation matters: if the engine refuses a frame and leaves the output alone,
        // the step reads as an invalid result with frame index 0 instead of holding leftover
        // memory.
        Step step{};
        step.ret = smooth->getSmoothCropWindow(&frame, &step.output);
        step.buffered = smooth->frames().size();
        step.cursor = smooth->outputCursor();
        return step;
    }

    std::unique_ptr<Smooth> smooth;
};

// Adds in float from the oldest value to the newest, because callers compare the result for exact
// equality and another order could round differently. The vector must not be empty, or the
// division is 0 by 0.
float meanOf(const std::vector<float>& values) {
    float sum = 0.0f;
    for (const float v : values) {
        sum = sum + v;
    }
    return sum / static_cast<float>(values.size());
}

TEST(Pipeline, WithoutDelayEveryFrameAnswersAtOnce) {
    Engine engine(0);
    const std::vector<float> xs = {600, 610, 630, 660, 700, 750};
    std::vector<Step> steps;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        steps.push_back(engine.feed(makeFrame(static_cast<int64_t>(10 + i), xs[i], 500.0f)));
    }
    // The window here is five frames long. The fifth frame completes it and the oldest is dropped
    // before the call returns, so the size stays at 4 from then on. With no delay the cursor
    // stands just past the newest frame, which makes it equal to the size.
    const std::size_t buffered[] = {1, 2, 3, 4, 4, 4};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].ret, 0);
        EXPECT_TRUE(steps[i].output.isResultValid);
        EXPECT_EQ(steps[i].output.frameIndex, static_cast<int64_t>(10 + i));
        EXPECT_EQ(steps[i].buffered, buffered[i]);
        EXPECT_EQ(steps[i].cursor, static_cast<int32_t>(buffered[i]));
        EXPECT_EQ(steps[i].output.cropCenter.y, 500.0f);
    }
    // While the window fills, the result is the plain mean of what has arrived: 600, 605, 613.33
    // and 625 for the first four calls.
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].output.cropCenter.x, meanOf(std::vector<float>(xs.begin(), xs.begin() + i + 1)));
    }
    // The first filtered frame continues from the previous output and, the spread being wide, starts the ramp:
    // held once, then half way toward the Gaussian centre of frames 2 to 6.
    EXPECT_EQ(steps[4].output.cropCenter.x, steps[3].output.cropCenter.x);
    // One-sided Gaussian weights, oldest frame first. They add up to 1, so no further division is
    // needed, and the newest frame counts most.
    const double weights[] = {0.16264143, 0.18708165, 0.20675727, 0.21954197, 0.22397768};
    double gaussian = 0.0;
    for (std::size_t j = 0; j < 5; ++j) {
        // The offset of one skips the first frame, which has left the window by the sixth call.
        // The sum comes to about 675.2, so the expected result is half way between 625 and that,
        // about 650.1.
        gaussian += weights[j] * xs[j + 1];
    }
    EXPECT_NEAR(steps[5].output.cropCenter.x, 0.5 * (steps[4].output.cropCenter.x + gaussian), 1e-3);
}

// Centres whose float running sum, oldest first, rounds apart from a double sum and from the sum taken
// newest first, and whose quotient differs from a product with the reciprocal of the count.
TEST(Pipeline, WarmUpMeanIsTheFloatRunningSumOverTheCount) {
    // Hexadecimal literals fix the exact bits, since the test depends on how these particular
    // values round. Four centres stay below the five-frame window, so none of these calls reaches
    // the filter.
    const std::vector<Point2f> centres = {{0x1.70f368p+10f, 0x1.624994p+7f},
                                          {0x1.cbcc72p+10f, 0x1.a5ebd8p+9f},
                                          {0x1.2d6f54p+9f, 0x1.548262p+10f},
                                          {0x1.58c9a2p+8f, 0x1.773baap+10f}};
    Engine engine(0);
    for (std::size_t count = 1; count <= centres.size(); ++count) {
        SCOPED_TRACE(count);
        const Point2f& c = centres[count - 1];
        ASSERT_TRUE(engine.feed(makeFrame(static_cast<int64_t>(count), c.x, c.y)).output.isResultValid);
        // Two sums run side by side: the float one is the expected result, the double one stands
        // for an implementation that accumulates in higher precision.
        float sumX = 0.0f;
        float sumY = 0.0f;
        double wideX = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            sumX = centres[i].x + sumX;
            sumY = centres[i].y + sumY;
            wideX += static_cast<double>(centres[i].x);
        }
        const float n = static_cast<float>(count);
        // The unfitted result of a delay-0 engine is the newest item's smoothedPoint.
        const Point2f mean = engine.smooth->frames().back().smoothedPoint;
        EXPECT_EQ(mean.x, sumX / n) << std::hexfloat << mean.x;
        EXPECT_EQ(mean.y, sumY / n) << std::hexfloat << mean.y;
        // Checks the data rather than the engine: if both ways of summing gave the same float, the
        // equalities above would prove nothing. With one or two of these values the results cannot
        // differ, so the check starts at three.
        if (count >= 3) {
            EXPECT_NE(sumX / n, static_cast<float>(wideX / static_cast<double>(count))) << "the case must tell";
        }
    }
}

// A subject that stands still, with tracker jitter below the gate's threshold.
const std::vector<float> kStill = {600, 602, 598, 601, 599, 600, 603, 597};

// Runs eight nearly still frames through three delays and derives size, cursor and frame index
// from the call number. For delay 2 the sizes are 1, 2, 3, 4 and then stay at 4, while the cursors
// are 0, 0, 1, 2 and then stay at 2.
TEST(Pipeline, WithADelayResultsBelongToEarlierFrames) {
    struct Case {
        int32_t delayNum;
        int32_t bufferLen;
    };
    // The window length without a tuning file is twice the delay plus one, which leaves as many
    // frames after the output frame as before it.
    for (const Case c : {Case{1, 3}, Case{2, 5}, Case{3, 7}}) {
        SCOPED_TRACE(c.delayNum);
        Engine engine(c.delayNum);
        ASSERT_EQ(engine.smooth->view().bufferLen, c.bufferLen);
        std::vector<Step> steps;
        for (std::size_t i = 0; i < kStill.size(); ++i) {
            steps.push_back(engine.feed(makeFrame(static_cast<int64_t>(i + 1), kStill[i], 500.0f)));
        }
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            const auto call = static_cast<int32_t>(i + 1);
            EXPECT_EQ(steps[i].ret, 0);
            // This is an assertion because the checks below depend on it. The first result comes
            // on call delay plus one, when enough later frames are known.
            ASSERT_EQ(steps[i].output.isResultValid, call > c.delayNum);
            const auto expectedBuffered = static_cast<std::size_t>(std::min(call, c.bufferLen - 1));
            EXPECT_EQ(steps[i].buffered, expectedBuffered);
            EXPECT_EQ(steps[i].cursor, call > c.delayNum ? static_cast<int32_t>(expectedBuffered) - c.delayNum : 0);
            if (!steps[i].output.isResultValid) {
                continue;
            }
            // The result describes an older frame than the one just passed in: with delay 2, call
            // 3 answers for frame 1.
            EXPECT_EQ(steps[i].output.frameIndex, call - c.delayNum);
            // The warm-up mean covers every frame received so far, including those newer than the
            // output frame. With delay 2, call 3 gives the mean of 600, 602 and 598, which is 600,
            // and reports it for frame 1.
            if (call < c.bufferLen) {
                EXPECT_EQ(steps[i].output.cropCenter.x,
                          meanOf(std::vector<float>(kStill.begin(), kStill.begin() + call)));
            } else {
                // Seeded from the previous output (the item just before the output item), then held.
                EXPECT_EQ(steps[i].output.cropCenter.x, steps[i - 1].output.cropCenter.x);
            }
        }
    }
}

// Both ways of losing the history empty the buffer and return the cursor to 0. They differ in the
// filter state, which shows only once the window has filled again.
TEST(Pipeline, AFrameWithoutSubjectKeepsTheFilterStateButResetDoesNot) {
    for (const bool useReset : {false, true}) {
        SCOPED_TRACE(useReset ? "reset" : "frame without subject");
        Engine engine(0);
        Step last{};
        // Six frames are enough to pass the four warm-up calls and let the filter run twice, so it
        // holds a point at 600.
        for (int i = 0; i < 6; ++i) {
            last = engine.feed(makeFrame(i, 600.0f, 500.0f));
        }
        ASSERT_EQ(last.output.cropCenter.x, 600.0f);
        if (useReset) {
            EXPECT_EQ(engine.smooth->reset(), 0);
        } else {
            // The odd frame index is a marker: it must survive, which shows that a refused call
            // returns -1 without writing to the caller's output.
            SmoothOutput untouched{};
            untouched.frameIndex = -5;
            // A centre of (0, 0) is how a frame without a subject is expressed.
            const SmoothInfo lost = makeFrame(6, 0.0f, 0.0f);
            EXPECT_EQ(engine.smooth->getSmoothCropWindow(&lost, &untouched), -1);
            EXPECT_EQ(untouched.frameIndex, -5);
        }
        EXPECT_EQ(engine.smooth->frames().size(), 0u);
        EXPECT_EQ(engine.smooth->outputCursor(), 0);
        // Four frames refill the warm-up and the fifth is the first one filtered. All lie at 900,
        // so a result of 600 can only come from state kept from before the loss.
        for (int i = 0; i < 5; ++i) {
            last = engine.feed(makeFrame(10 + i, 900.0f, 500.0f));
        }
        // The first filtered frame after the refill: the held point carried over, or the new warm-up mean.
        EXPECT_EQ(last.output.cropCenter.x, useReset ? 900.0f : 600.0f);
    }
}

// Tracking input 1280x720 into an EIS input and output of 1920x1080: crops scale by 1.5.
SmoothInfo scaledFrame(int64_t index, float x, float y, int32_t recordStatus) {
    SmoothInfo frame = withGeometry(makeFrame(index, x, y), 1280, 720, 1920, 1080, 1920, 1080);
    frame.recordStatus = recordStatus;
    return frame;
}

// With stream type 1, a record status of 0 means the newest buffered frame is used again in place
// of the host's record. The stored crop is already scaled, so copying it must not scale it a
// second time.
TEST(Pipeline, TheRepeatRuleCopiesTheNewestFrameWithItsScaledCrop) {
    Engine engine(0, 1);
    // Nothing buffered yet: the host's own record.
    Step first = engine.feed(scaledFrame(1, 400.0f, 300.0f, 0));
    EXPECT_EQ(first.output.frameIndex, 1);
    // The 400 x 300 crop scales to 600 x 450. The output then takes the 16:9 shape of the image:
    // 600 x 1080 / 1920 is 337.5, cut to 337.
    EXPECT_EQ(first.output.cropWindowWidth, 600);
    EXPECT_EQ(first.output.cropWindowHeight, 337);

    LogCapture capture;
    // Index, centre and crop all differ from the stored frame, so any value taken from the host's
    // record would show in the checks below. A second scaling would show as a width of 900.
    SmoothInfo host = scaledFrame(99, 100.0f, 100.0f, 0);
    host.trackingInfo.cropWindowWidth = 100;
    const Step repeated = engine.feed(host);
    EXPECT_EQ(repeated.output.frameIndex, 1);
    EXPECT_EQ(repeated.output.cropWindowWidth, 600) << "a repeat must not rescale the stored crop again";
    EXPECT_EQ(repeated.output.cropCenter.x, 600.0f);
    const BufferItem& newest = engine.smooth->frames().back();
    EXPECT_EQ(newest.smoothInfo.trackingInfo.cropWindowWidth, 600);
    EXPECT_EQ(newest.smoothInfo.trackingInfo.cropWindowHeight, 450);
    EXPECT_EQ(messageOf(capture.texts()[1]),
              "[transferToEISCoord] bufferItem.centerPoint.x: 600.000000, bufferItem.centerPoint.y: 450.000000 "
              "bufferItem cropWindwoHeight: 450, bufferItem cropWindowWidth: 600");
    // The host's record is still logged as given.
    EXPECT_NE(messageOf(capture.texts()[0]).find("frameIndex[99]"), std::string::npos);

    // A status other than 0 is taken as given.
    const Step fresh = engine.feed(scaledFrame(3, 500.0f, 300.0f, 1));
    EXPECT_EQ(fresh.output.frameIndex, 3);

    // The subject check comes before the repeat rule.
    EXPECT_EQ(engine.feed(scaledFrame(4, 0.0f, 0.0f, 0)).ret, -1);
    // The lost subject clears the buffer even though the status of 0 would otherwise have asked
    // for a repeat.
    EXPECT_EQ(engine.smooth->frames().size(), 0u);
}

TEST(Pipeline, WithoutStreamType1AZeroStatusIsAnOrdinaryFrame) {
    Engine engine(0, 0);
    engine.feed(scaledFrame(1, 400.0f, 300.0f, 0));
    const Step second = engine.feed(scaledFrame(2, 500.0f, 300.0f, 0));
    EXPECT_EQ(second.output.frameIndex, 2);
    EXPECT_EQ(engine.smooth->frames().back().centerPoint.x, 750.0f);
}

// Tries values on both sides of each condition, including 2 and -1, so that a test for "not zero"
// or "positive" in place of an exact match would fail.
TEST(Pipeline, OnlyStreamType1WithStatus0RepeatsTheNewestFrame) {
    struct Case {
        int32_t streamType;
        int32_t recordStatus;
        bool repeats;
    };
    const Case cases[] = {
        {1, 0, true}, {1, 2, false}, {1, -1, false}, {1, 1, false}, {2, 0, false}, {-1, 0, false}, {0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("streamType " + std::to_string(c.streamType) + ", recordStatus " + std::to_string(c.recordStatus));
        Engine engine(0, c.streamType);
        // The first frame carries status 1, so a repeat is visible in the stored status as well:
        // the copy keeps 1 although the second record said 0.
        engine.feed(scaledFrame(1, 400.0f, 300.0f, 1));
        const Step second = engine.feed(scaledFrame(2, 500.0f, 200.0f, c.recordStatus));
        const BufferItem& newest = engine.smooth->frames().back();
        EXPECT_EQ(second.output.frameIndex, c.repeats ? 1 : 2);
        EXPECT_EQ(newest.smoothInfo.recordStatus, c.repeats ? 1 : c.recordStatus);
        EXPECT_EQ(newest.centerPoint.x, c.repeats ? 600.0f : 750.0f);
        EXPECT_EQ(newest.centerPoint.y, c.repeats ? 450.0f : 300.0f);
    }
}

// A tracking image of 1088 lines does not fit an EIS input of 1080, so the mapping is refused. The
// frame is still taken in and the call still returns 0; only the source of its centre changes.
TEST(Pipeline, ARefusedMappingTakesTheNewestBufferedCentre) {
    Engine engine(0);
    SmoothInfo refused = withGeometry(makeFrame(1, 700.0f, 400.0f), 1920, 1088, 1920, 1080, 1920, 1080);
    const Step first = engine.feed(refused);
    EXPECT_EQ(first.ret, 0);
    // Empty buffer: the tracker's centre as given, the crop still in tracking pixels.
    EXPECT_EQ(engine.smooth->frames().back().centerPoint.x, 700.0f);
    EXPECT_EQ(engine.smooth->frames().back().centerPoint.y, 400.0f);
    EXPECT_EQ(first.output.cropCenter.x, 700.0f);

    engine.feed(makeFrame(2, 800.0f, 450.0f));
    refused.frameIndex = 3;
    // This centre must not appear in the result. It is not (0, 0), so the frame still counts as
    // having a subject.
    refused.trackingInfo.centerPoint = Point2f{5.0f, 5.0f};
    const Step third = engine.feed(refused);
    // The refused frame takes its own place in the buffer, with its own index but the centre of
    // the frame before it.
    EXPECT_EQ(third.buffered, 3u);
    EXPECT_EQ(engine.smooth->frames().back().centerPoint.x, 800.0f);
    EXPECT_EQ(engine.smooth->frames().back().centerPoint.y, 450.0f);
    EXPECT_EQ(third.output.frameIndex, 3);
}

// The window needs the delay plus two frames at least: a tuned length of 1 becomes 2 without delay
// and 4 with delay 2.
TEST(Pipeline, ATooShortTunedBufferIsLengthenedToDelayPlusTwo) {
    struct Case {
        int32_t delayNum;
        const char* tuning;
        int32_t bufferLen;
    };
    const Case cases[] = {
        {0, "<Smooth><smoothBufferLen><noDelay>1</noDelay></smoothBufferLen></Smooth>", 2},
        {0, "<Smooth><smoothBufferLen><noDelay>0</noDelay></smoothBufferLen></Smooth>", 2},
        {2, "<Smooth><smoothBufferLen><delay>1</delay></smoothBufferLen></Smooth>", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tuning);
        const TempFile file(c.tuning);
        Engine engine(c.delayNum, 0, file.path());
        ASSERT_EQ(engine.smooth->view().bufferLen, c.bufferLen);
        // Eight calls go well past the point where even the longest of these windows is full, so
        // the dropping of old frames is covered too.
        for (int call = 1; call <= 8; ++call) {
            SCOPED_TRACE(call);
            const Step step = engine.feed(makeFrame(call, 600.0f + static_cast<float>(call), 500.0f));
            EXPECT_EQ(step.ret, 0);
            EXPECT_EQ(step.output.isResultValid, call > c.delayNum);
            if (step.output.isResultValid) {
                EXPECT_EQ(step.output.frameIndex, call - c.delayNum);
                EXPECT_TRUE(std::isfinite(step.output.cropCenter.x));
            }
            EXPECT_LE(step.buffered, static_cast<std::size_t>(c.bufferLen - 1));
        }
    }
}

TEST(Pipeline, OutputCoordinateType1RescalesTheResult) {
    const TempFile file("<Smooth><coordinate>1</coordinate></Smooth>");
    Engine engine(0, 0, file.path());
    // The margins between EIS input and output are (2304 - 1920) / 2 = 192 and (1296 - 1080) / 2 =
    // 108. Coordinate type 1 scales the fitted result by the ratio of the two widths, 1.2.
    const SmoothInfo frame = withGeometry(makeFrame(1, 1000.0f, 500.0f), 2304, 1296, 2304, 1296, 1920, 1080);
    const Step step = engine.feed(frame);
    // Mapped (1000 - 192, 500 - 108), fitted to 400 x 225, then scaled by 2304 / 1920.
    EXPECT_FLOAT_EQ(step.output.cropCenter.x, 808.0f * 1.2f);
    EXPECT_FLOAT_EQ(step.output.cropCenter.y, 392.0f * 1.2f);
    EXPECT_EQ(step.output.cropWindowWidth, 480);
    EXPECT_EQ(step.output.cropWindowHeight, 270);
}

TEST(Pipeline, ANotANumberCentreIsTakenIn) {
    Engine engine(0);
    const Step step = engine.feed(makeFrame(1, std::nanf(""), 300.0f));
    EXPECT_EQ(step.ret, 0);
    EXPECT_TRUE(step.output.isResultValid);
    // The fitting replaces the unusable x by 200, half of the 400 pixel crop, which is the
    // leftmost centre that keeps the window inside the image.
    EXPECT_EQ(step.output.cropCenter.x, 200.0f);
}

// Returns the path of the recorder file for a key, or an empty string if there is none. The whole
// name must match: key, underscore, twelve digits, extension. The key goes into the pattern as it
// is, so it must hold no special regex characters.
std::string onlyFileMatching(const std::string& folder, const std::string& key) {
    const std::regex pattern(key + R"(_\d{12}\.csv)");
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, pattern)) {
            EXPECT_TRUE(found.empty()) << "two files for " << key;
            found = entry.path().string();
        }
    }
    return found;
}

TEST(Pipeline, TheRecorderGetsEveryTakenFrameAndEveryResultBeforeFitting) {
    const TempFolder folder;
    {
        // The inner scope ends the engine's life before the files are read.
        Engine engine(1, 0, kNoTuningFile, folder.path());
        engine.feed(makeFrame(1, 100.0f, 500.0f));
        engine.feed(makeFrame(2, 110.5f, 500.0f));
        // The lost frame writes no row and empties the buffer, so frame 4 starts a new warm-up
        // and, with a delay of 1, has no result yet.
        engine.feed(makeFrame(3, 0.0f, 0.0f));
        const Step step = engine.feed(makeFrame(4, 1234.5678f, 500.0f));
        EXPECT_FALSE(step.output.isResultValid);
        const Step fitted = engine.feed(makeFrame(5, 1234.5678f, 500.0f));
        EXPECT_EQ(fitted.output.cropCenter.x, 1234.5678f);
    }
    const std::string original = onlyFileMatching(folder.bare(), "trajectory_original");
    const std::string smoothed = onlyFileMatching(folder.bare(), "trajectory_smoothed");
    ASSERT_FALSE(original.empty());
    ASSERT_FALSE(smoothed.empty());
    // Five calls give four rows, since the lost frame is missing. Numbers are written with six
    // significant digits, so 1234.5678 appears as 1234.57.
    EXPECT_EQ(readWholeFile(original), "original x,original y\n100,500\n110.5,500\n1234.57,500\n1234.57,500\n");
    // The first result is the mean of 100 and 110.5, before the fitting moves it to x 200.
    EXPECT_EQ(readWholeFile(smoothed), "smoothed x,smoothed y\n105.25,500\n1234.57,500\n");
}

// A folder in the tuning file sets where the recorder would write but does not switch it on; that
// takes the engine option. The folder must still be empty after a frame.
TEST(Pipeline, TheEngineBuildsItsRecorderSwitchedOff) {
    const TempFolder folder;
    const TempFile tuning("<Smooth><dumpFilePath>" + folder.path() + "</dumpFilePath></Smooth>");
    Engine engine(0, 0, tuning.path());
    EXPECT_FALSE(engine.smooth->recorder().enabled());
    EXPECT_EQ(engine.smooth->recorder().folder(), folder.path());
    engine.feed(makeFrame(1, 600.0f, 500.0f));
    EXPECT_TRUE(std::filesystem::is_empty(folder.bare()));
}

// The capture starts after the engine is built, so only lines from the calls are counted. With
// delay 2, calls 3 to 6 log cursors 0, 1, 2 and 2: the last repeats because dropping the oldest
// frame of a full window moves the cursor back by one.
TEST(Pipeline, LogsTheCursorBeforeItAdvances) {
    Engine engine(2);
    LogCapture capture;
    for (int i = 1; i <= 6; ++i) {
        engine.feed(makeFrame(i, 600.0f, 500.0f));
    }
    std::vector<std::string> cursorLines;
    for (const std::string& text : capture.texts()) {
        const std::string message = messageOf(text);
        // A reverse search limited to position 0 is a prefix test.
        if (message.rfind("[getSmoothCropWindow] curItemIdx", 0) == 0) {
            cursorLines.push_back(message);
        }
    }
    EXPECT_EQ(cursorLines,
              (std::vector<std::string>{"[getSmoothCropWindow] curItemIdx: 0", "[getSmoothCropWindow] curItemIdx: 1",
                                        "[getSmoothCropWindow] curItemIdx: 2", "[getSmoothCropWindow] curItemIdx: 2"}));
    // The first two calls log two lines each and the four calls with a result log five, 24 in
    // total.
    EXPECT_EQ(capture.texts().size(), 2u * 2 + 5u * 4);
}

}  // namespace
