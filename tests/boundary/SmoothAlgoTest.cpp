// The three exported functions, as a host drives them through the shared object.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <new>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "SmoothAlgo.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"

namespace {

using lunavel::testing::functionOf;
using lunavel::testing::LogCapture;
using lunavel::testing::LogLine;
using lunavel::testing::makeFrame;
using lunavel::testing::messageOf;

// Runs each captured text through messageOf, keeping log order and count, so a test can compare
// both the wording and the number of lines. It can be called while the capture is still running
// and then shows what was logged so far, which SpyEngine relies on.
std::vector<std::string> messages(const LogCapture& capture) {
    std::vector<std::string> result;
    for (const std::string& text : capture.texts()) {
        result.push_back(messageOf(text));
    }
    return result;
}

// Built from the same texts as messages, so entry i of both lists belongs to the same log line.
std::vector<std::string> functions(const LogCapture& capture) {
    std::vector<std::string> result;
    for (const std::string& text : capture.texts()) {
        result.push_back(functionOf(text));
    }
    return result;
}

// An output record filled with a pattern, to see which bytes a call wrote.
SmoothOutput sentinelOutput() {
    // Filling the whole object, padding included, makes two separate calls produce identical
    // bytes. That is what allows sameBytes to compare a used record with a fresh one.
    SmoothOutput output;
    std::memset(&output, 0x5a, sizeof output);
    return output;
}

// Compares padding as well as fields, so it suits records that both started from sentinelOutput
// and not records filled field by field.
bool sameBytes(const SmoothOutput& a, const SmoothOutput& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Builds a handle holding a working engine, with 7 as the platform value. The check is an EXPECT
// because a gtest ASSERT returns without a value and cannot be used in a function that returns
// one. The handle owns its engine through a unique_ptr, so returning it passes that ownership to
// the caller.
SmoothHandle createdHandle(int32_t delayNum, int32_t streamType = 0) {
    SmoothHandle handle;
    const AlgoInfo info{delayNum, 7, streamType};
    EXPECT_EQ(createSmoothAlgo(&handle, &info), 0);
    return handle;
}

// With nowhere to put an engine, the call stops after its opening line and one refusal line. The
// info record is valid here, so the null handle alone causes the -1.
TEST(CreateSmoothAlgo, NullHandleBuildsNothing) {
    LogCapture capture;
    const AlgoInfo info{0, 0, 0};
    EXPECT_EQ(createSmoothAlgo(nullptr, &info), -1);
    EXPECT_EQ(messages(capture),
              (std::vector<std::string>{"Start creating SmoothAlgo", "In createSmoothAlgo, smoothHandle is nullptr"}));
    for (const LogLine& line : capture.lines()) {
        // Priority 4 is Android's INFO level, so even the refusal is logged as information and not
        // as an error.
        EXPECT_EQ(line.priority, 4);
        EXPECT_EQ(line.tag, "Smooth_ALGO");
        EXPECT_EQ(functionOf(line.text), "createSmoothAlgo");
    }
}

// The handle already holds an engine when the refused call is made. A refusal therefore has to
// empty the handle: a caller that ignores the -1 is left without an engine, not with the previous
// one. For 1073741824 the history length would be 2 x 1073741824 + 1 = 2147483649, two more than
// INT32_MAX.
TEST(CreateSmoothAlgo, RefusedCreationRecordsLeaveTheHandleEmpty) {
    const AlgoInfo negative{-1, 0, 0};
    const AlgoInfo mostNegative{INT32_MIN, 0, 0};
    const AlgoInfo overflowing{1073741824, 0, 0};  // 2 x delayNum + 1 does not fit int32
    const AlgoInfo* cases[] = {nullptr, &negative, &mostNegative, &overflowing};
    for (const AlgoInfo* info : cases) {
        SCOPED_TRACE(info == nullptr ? std::string("null") : std::to_string(info->delayNum));
        // Created before the capture starts, so the lines of this successful construction stay out
        // of the comparison below.
        SmoothHandle handle = createdHandle(0);
        LogCapture capture;
        EXPECT_EQ(createSmoothAlgo(&handle, info), -1);
        EXPECT_FALSE(handle.smooth);
        EXPECT_EQ(messages(capture),
                  (std::vector<std::string>{"Start creating SmoothAlgo", "createSmoothAlgo failed, return nullptr"}));
    }
}

// One less than the overflowing delay in the test above: 2 x 1073741823 + 1 = 2147483647 is
// exactly INT32_MAX. The length passes as an int32, and the refusal has to come from the failed
// allocation instead.
TEST(CreateSmoothAlgo, AnEngineWhoseBufferCannotBeAllocatedIsRefused) {
    // 2 x delayNum + 1 frames of history: far more memory than any machine has.
    const AlgoInfo huge{1073741823, 7, 0};
    SmoothHandle handle = createdHandle(0);
    LogCapture capture;
    EXPECT_EQ(createSmoothAlgo(&handle, &huge), -1);
    EXPECT_FALSE(handle.smooth);
    // Just the first and last lines are compared, which leaves open how many construction lines
    // appear before the allocation fails.
    const std::vector<std::string> shown = messages(capture);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "Start creating SmoothAlgo");
    EXPECT_EQ(shown.back(), "createSmoothAlgo failed, return nullptr");

    // The handle takes a buildable engine again afterwards.
    const AlgoInfo small{0, 7, 0};
    EXPECT_EQ(createSmoothAlgo(&handle, &small), 0);
    EXPECT_TRUE(handle.smooth);
}

// A successful construction writes nine lines: the start, the build time, the parameters, the
// sigma and five filter weights. The capture begins before the call so that it sees all of them.
TEST(CreateSmoothAlgo, LogsTheConstructionInOrder) {
    LogCapture capture;
    SmoothHandle handle;
    const AlgoInfo info{0, 7, 3};
    ASSERT_EQ(createSmoothAlgo(&handle, &info), 0);
    ASSERT_TRUE(handle.smooth);

    const std::vector<std::string> shown = messages(capture);
    // An ASSERT, because the indexing and the iterator arithmetic below need these nine entries to
    // exist.
    ASSERT_EQ(shown.size(), 9u);
    EXPECT_EQ(shown[0], "Start creating SmoothAlgo");
    // The pattern follows the compiler's __DATE__ and __TIME__ formats. __DATE__ pads a one-digit
    // day with a space, hence the blank in the class for the first day digit.
    EXPECT_TRUE(std::regex_match(shown[1], std::regex(R"(build time [A-Z][a-z]{2} [ 1-3][0-9] \d{4} \d\d:\d\d:\d\d)")))
        << shown[1];
    EXPECT_EQ(shown[2], "delayNum[0], platform[7], streamType[3]");
    EXPECT_EQ(shown[3], "[GaussianFilter] sigma: 5.000000");
    const std::vector<std::string> weights(shown.begin() + 4, shown.end());
    // The weights follow exp(-d * d / (2 * sigma * sigma)) for distances 4 down to 0, scaled so
    // that the five add up to 1 within rounding. With sigma 5, distance 4 gives exp(-16 / 50) =
    // 0.726149, and 0.726149 x 0.223977 = 0.162641.
    EXPECT_EQ(weights, (std::vector<std::string>{"0.162641", "0.187082", "0.206757", "0.219542", "0.223977"}));
    // One name for each of the nine messages, which also shows that the parameters are logged
    // before the filter is built.
    EXPECT_EQ(functions(capture),
              (std::vector<std::string>{"createSmoothAlgo", "Smooth", "checkAlgoInfo", "GaussianFilter",
                                        "getGaussianFilterOneD", "getGaussianFilterOneD", "getGaussianFilterOneD",
                                        "getGaussianFilterOneD", "getGaussianFilterOneD"}));
}

// Stands in for an engine a handle already holds, to see when it is destroyed.
class SpyEngine : public SmoothInterface {
public:
    // Keeps references to both arguments, so the capture and the vector must outlive the engine.
    SpyEngine(const LogCapture& capture, std::vector<std::string>& seenAtDestruction)
        : capture_(capture), seen_(seenAtDestruction) {}
    // Takes a copy of the log at the moment of destruction. Its last entry tells how far the
    // construction of the replacement had got by then.
    ~SpyEngine() override { seen_ = messages(capture_); }
    int32_t getSmoothCropWindow(const SmoothInfo*, SmoothOutput*) override { return 0; }
    int32_t reset() override { return 0; }

private:
    const LogCapture& capture_;
    std::vector<std::string>& seen_;
};

// The capture and the vector are declared before the handle, so they are destroyed after it. If
// creation failed and the test returned early, a spy still in the handle could write to them
// without dangling.
TEST(CreateSmoothAlgo, ReplacesTheOldEngineOnlyAfterTheNewOneIsBuilt) {
    LogCapture capture;
    std::vector<std::string> seenAtDestruction;
    SmoothHandle handle;
    handle.smooth = std::make_unique<SpyEngine>(capture, seenAtDestruction);
    const AlgoInfo info{0, 0, 0};
    ASSERT_EQ(createSmoothAlgo(&handle, &info), 0);
    // An empty list would mean the spy had not been destroyed during the call. It also has to be
    // ruled out before back() is used.
    ASSERT_FALSE(seenAtDestruction.empty());
    // The last filter weight is the final line of a construction, so the new engine was complete
    // when the old one went.
    EXPECT_EQ(seenAtDestruction.back(), "0.223977");
    EXPECT_EQ(messages(capture), seenAtDestruction);  // destruction itself writes nothing
}

// An engine whose operations throw, to see that nothing crosses the C boundary.
class ThrowingEngine : public SmoothInterface {
public:
    // The two operations throw different standard exception types, so both exported functions are
    // tried with an exception that is not the same class.
    int32_t getSmoothCropWindow(const SmoothInfo*, SmoothOutput*) override { throw std::bad_alloc(); }
    int32_t reset() override { throw std::runtime_error("reset"); }
};

TEST(ExportedFunctions, NoExceptionLeavesThem) {
    SmoothHandle handle;
    // Placed in the handle directly, because createSmoothAlgo would build a real engine. The
    // exported functions reach this one through the SmoothInterface virtual calls.
    handle.smooth = std::make_unique<ThrowingEngine>();
    const SmoothInfo frame = makeFrame(1, 640.0f, 360.0f);
    SmoothOutput output = sentinelOutput();
    LogCapture capture;
    EXPECT_EQ(getSmoothCropWindow(&handle, &frame, &output), -1);
    EXPECT_EQ(reset(&handle), -1);
    EXPECT_TRUE(handle.smooth) << "a failed call leaves the engine in its handle";
    // The -1 is the sole sign of the exception: the boundary turns it into a return value without
    // logging anything.
    EXPECT_TRUE(capture.texts().empty());
}

// With a delay of 2, an engine needs three frames before it answers. The old engine gets two and
// the new one gets one, so a history that survived the second createSmoothAlgo would show up as a
// valid third result.
TEST(CreateSmoothAlgo, RecreationStartsFromAnEmptyHistory) {
    SmoothHandle handle = createdHandle(2);
    SmoothOutput output{};
    SmoothInfo frame = makeFrame(1, 500.0f, 500.0f);
    ASSERT_EQ(getSmoothCropWindow(&handle, &frame, &output), 0);
    frame.frameIndex = 2;
    ASSERT_EQ(getSmoothCropWindow(&handle, &frame, &output), 0);
    EXPECT_FALSE(output.isResultValid);

    const AlgoInfo again{2, 0, 0};
    ASSERT_EQ(createSmoothAlgo(&handle, &again), 0);
    frame.frameIndex = 3;
    ASSERT_EQ(getSmoothCropWindow(&handle, &frame, &output), 0);
    EXPECT_FALSE(output.isResultValid) << "the old engine's two frames must be gone";
}

// Each case breaks one argument and leaves the others usable, so the message shows which check
// refused the call. The frame and output cases share one engine, and the call after the loop uses
// it again to show that no refused frame was stored.
TEST(GetSmoothCropWindow, RefusesMissingHandlesAndRecords) {
    SmoothHandle empty;
    SmoothHandle engine = createdHandle(0);
    const SmoothInfo frame = makeFrame(1, 640.0f, 360.0f);
    struct Case {
        const char* name;
        SmoothHandle* handle;
        const SmoothInfo* info;
        // A flag and not a pointer, because the output record is made anew inside the loop.
        bool withOutput;
        const char* message;
    };
    const Case cases[] = {
        {"null handle", nullptr, &frame, true,
         "in getSmoothCropWindow, smoothHandle or smoothHandle->smooth is nullptr"},
        {"empty handle", &empty, &frame, true,
         "in getSmoothCropWindow, smoothHandle or smoothHandle->smooth is nullptr"},
        {"null frame", &engine, nullptr, true, "In getSmoothCropWindow, smoothInfo is nullptr"},
        {"null output", &engine, &frame, false, "In getSmoothCropWindow, smoothOUtput is nullptr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        SmoothOutput output = sentinelOutput();
        EXPECT_EQ(getSmoothCropWindow(c.handle, c.info, c.withOutput ? &output : nullptr), -1);
        // A refused call must leave the caller's record as it was, so a host can keep using its
        // previous crop.
        EXPECT_TRUE(sameBytes(output, sentinelOutput()));
        EXPECT_EQ(messages(capture), std::vector<std::string>{c.message});
        EXPECT_EQ(functions(capture), std::vector<std::string>{"getSmoothCropWindow"});
    }
    // None of the refusals changed the engine: a delay-0 engine answers its first frame at once.
    SmoothOutput output{};
    EXPECT_EQ(getSmoothCropWindow(&engine, &frame, &output), 0);
    EXPECT_TRUE(output.isResultValid);
}

// The result for a frame is given once delayNum later frames have arrived. With a delay of 2, the
// calls for frames 100 and 101 succeed without a valid result, and the call for frame 102 returns
// the one for frame 100. A return of 0 therefore does not mean that the output holds a crop.
TEST(GetSmoothCropWindow, ResultsComeOutDelayNumFramesLate) {
    SmoothHandle handle = createdHandle(2);
    const float xs[] = {600.0f, 630.0f, 660.0f};
    SmoothOutput output = sentinelOutput();
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        const SmoothInfo frame = makeFrame(100 + call, xs[call], 400.0f);
        ASSERT_EQ(getSmoothCropWindow(&handle, &frame, &output), 0);
        EXPECT_FALSE(output.isResultValid);
        // The same pattern with one field changed. Equal bytes prove that the call left the frame
        // index, centre and crop size alone, so a host must test isResultValid before reading
        // them.
        SmoothOutput expected = sentinelOutput();
        expected.isResultValid = false;
        EXPECT_TRUE(sameBytes(output, expected)) << "only isResultValid may be written";
    }
    const SmoothInfo third = makeFrame(102, xs[2], 400.0f);
    ASSERT_EQ(getSmoothCropWindow(&handle, &third, &output), 0);
    EXPECT_TRUE(output.isResultValid);
    EXPECT_EQ(output.frameIndex, 100);
    // The centre for frame 100 is already drawn towards the later frames: (600 + 630 + 660) / 3 =
    // 630. The y values are all 400 and stay there.
    EXPECT_FLOAT_EQ(output.cropCenter.x, 630.0f);
    EXPECT_FLOAT_EQ(output.cropCenter.y, 400.0f);
    EXPECT_EQ(output.cropWindowWidth, 400);
    // The height follows from the width and the 1920 x 1080 output: 400 x 1080 / 1920 = 225.
    EXPECT_EQ(output.cropWindowHeight, 225);
}

// A centre of exactly (0, 0) means no subject. Negative zero compares equal to zero, so the sign
// of either coordinate must not matter. With a delay of 1, frame 3 would complete a pair with
// frame 1 if the refused frame 2 had not cleared the history.
TEST(GetSmoothCropWindow, AFrameWithoutSubjectDropsTheHistory) {
    const Point2f noSubject[] = {{0.0f, 0.0f}, {-0.0f, 0.0f}, {0.0f, -0.0f}};
    for (const Point2f& centre : noSubject) {
        SCOPED_TRACE(std::to_string(centre.x));
        SmoothHandle handle = createdHandle(1);
        SmoothOutput output{};
        SmoothInfo frame = makeFrame(1, 700.0f, 500.0f);
        ASSERT_EQ(getSmoothCropWindow(&handle, &frame, &output), 0);

        LogCapture capture;
        SmoothInfo lost = makeFrame(2, centre.x, centre.y);
        // Refilled because the first call wrote isResultValid. The comparison below then shows
        // that the refused frame wrote nothing at all, unlike a buffered frame, which sets that
        // field to false.
        output = sentinelOutput();
        EXPECT_EQ(getSmoothCropWindow(&handle, &lost, &output), -1);
        EXPECT_TRUE(sameBytes(output, sentinelOutput()));
        // transferToEISCoord is absent, so the frame is turned away before its centre is
        // converted.
        EXPECT_EQ(functions(capture), (std::vector<std::string>{"checkSmoothInfo", "getSmoothCropWindow"}));
        EXPECT_EQ(messages(capture).back(), "[getSmoothCropWindow] Invalid input, reset smooth status");

        frame.frameIndex = 3;
        ASSERT_EQ(getSmoothCropWindow(&handle, &frame, &output), 0);
        EXPECT_FALSE(output.isResultValid) << "the look-ahead starts again";
    }
}

// Fixes the exact log text, which is compared in full, spelling and trailing space included. With
// a delay of 1 the first frame is stored and the second one brings out the result for the first.
TEST(GetSmoothCropWindow, WritesTwoLinesForABufferedFrameAndFiveForAResult) {
    SmoothHandle handle = createdHandle(1);
    SmoothOutput output{};
    SmoothInfo frame = makeFrame(42, 960.0f, 540.0f);
    // Both values are exact in binary, so the six printed decimals carry no rounding. This corner
    // offset is subtracted from the centre: 960 - 0.5 = 959.5 and 540 - (-1.25) = 541.25.
    frame.eisInfo.cornerPointsDiff[2] = Point2f{0.5f, -1.25f};
    frame.recordStatus = 3;
    {
        // The inner scope ends this capture before the next one starts, so the two calls are
        // counted separately.
        LogCapture capture;
        ASSERT_EQ(getSmoothCropWindow(&handle, &frame, &output), 0);
        const std::vector<std::string> shown = messages(capture);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0],
                  "frameIndex[42], eisInfo.eisInputWidth[1920], eisInfo.eisInputHeight[1080], "
                  "eisInfo.eisOutputWidth[1920], eisInfo.eisOutputHeight[1080], "
                  "eisInfo.cornerPointsDiff[0].x[0.000000], "
                  "eisInfo.cornerPointsDiff[0].y[0.000000], eisInfo.cornerPointsDiff[1].x[0.000000], "
                  "eisInfo.cornerPointsDiff[1].y[0.000000], eisInfo.cornerPointsDiff[2].x[0.500000], "
                  "eisInfo.cornerPointsDiff[2].y[-1.250000], eisInfo.cornerPointsDiff[3].x[0.000000], "
                  "eisInfo.cornerPointsDiff[3].y[0.000000], trackingInfo.rotation[0], "
                  "trackingInfo.centerPoint.x[960.000000], trackingInfo.centerPoint.y[540.000000], "
                  "trackingInfo.trackingInputWidth[1920], trackingInfo.trackingInputHeight[1080], "
                  "trackingInfo.cropWindowWidth[400], trackingInfo.cropWindowHeight[300], recordStatus[3] ");
        // The height is still the 300 that came in with the frame. Fitting it to the output shape
        // happens later, when the result is made.
        EXPECT_EQ(shown[1],
                  "[transferToEISCoord] bufferItem.centerPoint.x: 959.500000, bufferItem.centerPoint.y: 541.250000 "
                  "bufferItem cropWindwoHeight: 300, bufferItem cropWindowWidth: 400");
    }
    LogCapture capture;
    frame.frameIndex = 43;
    ASSERT_EQ(getSmoothCropWindow(&handle, &frame, &output), 0);
    // The first two names belong to storing frame 43. The other three belong to the result for
    // frame 42: choosing the item, keeping the crop inside the image and reporting it.
    EXPECT_EQ(functions(capture),
              (std::vector<std::string>{"checkSmoothInfo", "transferToEISCoord", "getSmoothCropWindow",
                                        "fitToOutImageBound", "getSmoothCropWindow"}));
    const std::vector<std::string> shown = messages(capture);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[2], "[getSmoothCropWindow] curItemIdx: 0");
    // The halves are 400 / 2 = 200 and 225 / 2 = 112.5, so the height has already been fitted to
    // the output shape at this point. The centre lies further than that from every edge of the
    // 1920 x 1080 image and passes through unchanged.
    EXPECT_EQ(shown[3],
              "[fitToOutImageBoud] centerPoint.x: 959.500000, centerPoint.y: 541.250000 cropWidthHalf: 200.000000, "
              "cropHeightHalf: 112.500000, outWidth: 1920.000000, outHeight: 1080.000000");
    // A pattern instead of a fixed text, because timeCost is a measured duration and differs from
    // run to run.
    EXPECT_TRUE(
        std::regex_match(shown[4], std::regex(R"(\[getSmoothCropWindow\] Final Output, isResultValid: 1, )"
                                              R"(cropCenter.x: 959.500000, cropCenter.y: 541.250000 )"
                                              R"(cropWindowWidth: 400, cropWindowHeight: 225, timeCost: \d+\.\d{6})")))
        << shown[4];
    EXPECT_EQ(output.frameIndex, 42);
}

// Three frames fill the look-ahead of a delay-2 engine and yield a result. After the reset the
// same count is needed again, so frames 4 and 5 are held back and frame 6 brings out frame 4.
TEST(Reset, DropsTheHistoryAndRefusesMissingEngines) {
    SmoothHandle handle = createdHandle(2);
    SmoothOutput output{};
    for (int64_t i = 1; i <= 3; ++i) {
        const SmoothInfo frame = makeFrame(i, 500.0f + static_cast<float>(i), 500.0f);
        ASSERT_EQ(getSmoothCropWindow(&handle, &frame, &output), 0);
    }
    ASSERT_TRUE(output.isResultValid);
    {
        LogCapture capture;
        EXPECT_EQ(reset(&handle), 0);
        EXPECT_EQ(messages(capture), std::vector<std::string>{"Smooth reset."});
        EXPECT_EQ(functions(capture), std::vector<std::string>{"reset"});
    }
    for (int64_t i = 4; i <= 6; ++i) {
        const SmoothInfo frame = makeFrame(i, 500.0f, 500.0f);
        ASSERT_EQ(getSmoothCropWindow(&handle, &frame, &output), 0);
        // If the reset had kept the old frames, the look-ahead would still be full and frame 4
        // would already give a valid result.
        EXPECT_EQ(output.isResultValid, i == 6);
    }
    EXPECT_EQ(output.frameIndex, 4);

    LogCapture capture;
    SmoothHandle empty;
    EXPECT_EQ(reset(&empty), -1);
    EXPECT_EQ(reset(nullptr), -1);
    // Unlike getSmoothCropWindow, which logs its refusals, reset reports a missing handle or
    // engine through the -1 alone.
    EXPECT_TRUE(capture.texts().empty());
}

}  // namespace
