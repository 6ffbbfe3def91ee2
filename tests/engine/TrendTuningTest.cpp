// The trend and follow keys in the tuning file: what they read, the line that shows them only when the rule is
// on, results that stay bit for bit those without them when they are off, and the rule's state going with
// reset and with a frame without subject.
#include <gtest/gtest.h>

#include <android/log.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/Smooth.h"
#include "filters/GaussianFilter.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"

namespace {

using lunavel::EngineOptions;
using lunavel::GaussianFilter;
using lunavel::Smooth;
using lunavel::testing::functionOf;
using lunavel::testing::LogCapture;
using lunavel::testing::LogLine;
using lunavel::testing::makeFrame;
using lunavel::testing::messageOf;
using lunavel::testing::TempFile;

// Elements only, since engineWith puts the Smooth root around them. An engine built from these
// alone is the baseline that shows what the trend keys add.
const char* const kHoldKeys = "<holdRadius>6</holdRadius><resetOnLost>1</resetOnLost>";
// Starts with the same two hold keys as kHoldKeys, written out again. Change both together: the
// reset test compares engines built from the two and takes any difference as the work of the trend
// keys.
const char* const kEvaluated =
    "<holdRadius>6</holdRadius><resetOnLost>1</resetOnLost><trendSmoothing>0.28</trendSmoothing>"
    "<followExit>0.03</followExit>";

// The temporary file and the AlgoInfo are locals that end with this function while the engine
// lives on, so the engine must have taken what it needs from both by the time its constructor
// returns.
std::unique_ptr<Smooth> engineWith(int32_t delayNum, const std::string& keys) {
    const TempFile file(std::string("<Smooth>") + keys + "</Smooth>");
    EngineOptions options;
    options.tuningPath = file.path();
    const AlgoInfo info{delayNum, 0, 0};
    return std::make_unique<Smooth>(&info, options);
}

// The cast is unchecked, so it holds only while the engine's trajectory filter is a
// GaussianFilter. The reference belongs to the engine and must not outlive it.
const GaussianFilter& gaussianOf(const Smooth& engine) {
    return static_cast<const GaussianFilter&>(engine.trajectoryFilter());
}

// A subject that stands with a pixel of jitter, walks off diagonally at 2.5 px a frame, and stands again.
std::vector<SmoothInfo> standWalkStand(int64_t firstFrame, float x, float y) {
    std::vector<SmoothInfo> frames;
    for (int64_t k = 0; k < 90; ++k) {
        // Runs through -1, 0 and 1 by frame. It is added to x and subtracted from y, so the two
        // coordinates never jitter the same way.
        const float jitter = static_cast<float>(k % 3) - 1.0f;
        // Stands at 0 up to frame 20, reaches 2.5 at 21 and 122.5 at 69, then stays at 125. The
        // shares 0.6 and 0.8 have squares that sum to 1, so a step is 2.5 px long on the diagonal
        // and the walk ends 75 px right and 100 px down.
        const float walked = static_cast<float>(k < 20 ? 0 : (k < 70 ? k - 20 : 50)) * 2.5f;
        frames.push_back(makeFrame(firstFrame + k, x + walked * 0.6f + jitter, y + walked * 0.8f - jitter));
    }
    return frames;
}

// Plays the frames in order into one engine, which carries its state from call to call, so a
// result depends on what was fed before. Each frame has to be accepted with 0; a frame without
// subject returns -1 and cannot go through here.
std::vector<SmoothOutput> feed(Smooth& engine, const std::vector<SmoothInfo>& frames) {
    std::vector<SmoothOutput> outputs;
    for (const SmoothInfo& frame : frames) {
        // Zeroed first, so that a field the call leaves alone compares equal between runs.
        SmoothOutput out{};
        EXPECT_EQ(engine.getSmoothCropWindow(&frame, &out), 0);
        outputs.push_back(out);
    }
    return outputs;
}

// Looks at the valid flag, the frame index and the crop centre; the window's width and height are
// not part of the comparison.
bool sameResults(const std::vector<SmoothOutput>& a, const std::vector<SmoothOutput>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Comparing bytes is stricter than comparing floats: 0 and -0 count as different, while
        // two NaNs with the same bits count as equal.
        if (a[i].isResultValid != b[i].isResultValid || a[i].frameIndex != b[i].frameIndex ||
            std::memcmp(&a[i].cropCenter, &b[i].cropCenter, sizeof(Point2f)) != 0) {
            return false;
        }
    }
    return true;
}

// For each delay, two reference runs come first: hold keys alone, and hold keys with the trend.
// Each case then builds its own engine and is checked in three stages: the filter's rule object,
// the reader's log lines, and the results against the references.
TEST(TrendTuning, TheKeysAreReadAndShownOnlyWhenTheRuleIsOn) {
    struct Case {
        const char* name;
        const char* keys;  // after the hold keys, or alone
        bool withHold;
        // Expected on for smoothing 0.28 and 0.9. The ends 0 and 1 are already outside, as are
        // negative, infinite and unconvertible values, and followExit has no say in it.
        bool rule;
        // Needs the rule, the hold radius and a usable exit. 0.03 and 1000 qualify; 1001, -0.03,
        // nan and inf switch off the follow mode but leave the trend running.
        bool followMode;
        // Set in exactly the rows where the rule is on. It shows the exit as read, even one that
        // is not applied, such as 1001.
        const char* extraLine;  // null: none
    };
    // The last row nests trendSmoothing in holdRadius and so goes without the hold keys. It
    // expects one reader line in total, which means a holdRadius holding just a child element
    // brings no hold line either.
    const Case cases[] = {
        {"absent", "", true, false, false, nullptr},
        {"the evaluated setting", "<trendSmoothing>0.28</trendSmoothing><followExit>0.03</followExit>", true, true,
         true, "XMLConfig  trendSmoothing[0.280000], followExit[0.030000]"},
        {"in any order, the largest exit", "<followExit>1000</followExit><trendSmoothing>0.9</trendSmoothing>", true,
         true, true, "XMLConfig  trendSmoothing[0.900000], followExit[1000.000000]"},
        {"the trend alone", "<trendSmoothing>0.28</trendSmoothing>", true, true, false,
         "XMLConfig  trendSmoothing[0.280000], followExit[0.000000]"},
        {"no follow mode without the hold radius", "<trendSmoothing>0.28</trendSmoothing><followExit>0.03</followExit>",
         false, true, false, "XMLConfig  trendSmoothing[0.280000], followExit[0.030000]"},
        {"an exit beyond 1000 shows as read", "<trendSmoothing>0.28</trendSmoothing><followExit>1001</followExit>",
         true, true, false, "XMLConfig  trendSmoothing[0.280000], followExit[1001.000000]"},
        {"a negative exit", "<trendSmoothing>0.28</trendSmoothing><followExit>-0.03</followExit>", true, true, false,
         "XMLConfig  trendSmoothing[0.280000], followExit[-0.030000]"},
        {"an exit that is not a number", "<trendSmoothing>0.28</trendSmoothing><followExit>nan</followExit>", true,
         true, false, "XMLConfig  trendSmoothing[0.280000], followExit[nan]"},
        {"an infinite exit", "<trendSmoothing>0.28</trendSmoothing><followExit>inf</followExit>", true, true, false,
         "XMLConfig  trendSmoothing[0.280000], followExit[inf]"},
        {"an exit that does not convert", "<trendSmoothing>0.28</trendSmoothing><followExit>soon</followExit>", true,
         true, false, "XMLConfig  trendSmoothing[0.280000], followExit[0.000000]"},
        {"smoothing 0", "<trendSmoothing>0</trendSmoothing><followExit>0.03</followExit>", true, false, false, nullptr},
        {"smoothing 1", "<trendSmoothing>1</trendSmoothing><followExit>0.03</followExit>", true, false, false, nullptr},
        {"negative smoothing", "<trendSmoothing>-0.28</trendSmoothing><followExit>0.03</followExit>", true, false,
         false, nullptr},
        {"smoothing that is not a number", "<trendSmoothing>nan</trendSmoothing><followExit>0.03</followExit>", true,
         false, false, nullptr},
        {"infinite smoothing", "<trendSmoothing>inf</trendSmoothing><followExit>0.03</followExit>", true, false, false,
         nullptr},
        {"smoothing that does not convert", "<trendSmoothing>fast</trendSmoothing><followExit>0.03</followExit>", true,
         false, false, nullptr},
        {"no text", "<trendSmoothing/><followExit></followExit>", true, false, false, nullptr},
        {"only directly under the root", "<holdRadius><trendSmoothing>0.28</trendSmoothing></holdRadius>", false, false,
         false, nullptr},
    };
    const std::vector<SmoothInfo> frames = standWalkStand(0, 500.0f, 300.0f);
    // Delay 0 takes its buffer from the noDelay length and delay 2 from the delay length, so both
    // ways of sizing the window are covered.
    for (const int32_t delayNum : {0, 2}) {
        // Built before any LogCapture exists in the loop below, so the lines of the reference
        // engines are not counted for a case.
        const auto withoutKeys = engineWith(delayNum, kHoldKeys);
        const auto trendAlone = engineWith(delayNum, std::string(kHoldKeys) + "<trendSmoothing>0.28</trendSmoothing>");
        const std::vector<SmoothOutput> holdResults = feed(*withoutKeys, frames);
        const std::vector<SmoothOutput> trendResults = feed(*trendAlone, frames);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", delayNum " + std::to_string(delayNum));
            // Has to exist before the engine, because the lines under test are written during
            // construction.
            LogCapture capture;
            const auto engine = engineWith(delayNum, std::string(c.withHold ? kHoldKeys : "") + c.keys);
            const GaussianFilter& filter = gaussianOf(*engine);
            // An assertion rather than an expectation, since the pointer is used right below. A
            // mismatch ends the whole test, not just this case.
            ASSERT_EQ(filter.trendFollow() != nullptr, c.rule);
            if (c.rule) {
                EXPECT_EQ(filter.trendFollow()->followModeOn(), c.followMode);
            }

            std::vector<LogLine> fromReader;
            // Construction also logs from other functions, so the lines are picked by function
            // name before they are counted.
            for (const LogLine& line : capture.lines()) {
                if (functionOf(line.text) == "readConfigFromXML") {
                    fromReader.push_back(line);
                }
            }
            // One config line, plus the hold line when the hold keys are present. With an extra
            // line a full case expects 3, and the exact count also catches a line that should not
            // be there.
            const std::size_t tuningLines = 1 + (c.withHold ? 1 : 0);
            ASSERT_EQ(fromReader.size(), tuningLines + (c.extraLine ? 1 : 0));
            if (c.extraLine) {
                EXPECT_EQ(messageOf(fromReader.back().text), c.extraLine);
                EXPECT_EQ(fromReader.back().priority, ANDROID_LOG_INFO);
                EXPECT_EQ(fromReader.back().tag, "Smooth_ALGO");
            }

            // Cases without the hold keys are not run, as both references include them.
            if (c.withHold) {
                // Off, the engine of the hold keys alone; on without the follow mode, the trend alone.
                const std::vector<SmoothOutput> results = feed(*engine, frames);
                // Works in both directions: with the rule off the results must match the hold keys
                // alone, and with it on they must differ, so a rule that has no effect fails too.
                EXPECT_EQ(sameResults(results, holdResults), !c.rule);
                if (c.rule && !c.followMode) {
                    EXPECT_TRUE(sameResults(results, trendResults));
                }
            }
        }
    }
}

// Checks fixed positions in the whole log, where the test above looks only at the reader's own
// lines.
TEST(TrendTuning, TheLineFollowsTheConfigLineAndTheHoldLine) {
    struct Case {
        const char* keys;
        std::vector<std::string> messages;
    };
    // For delayNum 2 the delay length is 2 * 2 + 1 = 5, and the length for the other mode stays 0.
    const std::string config =
        "XMLConfig  BufferLen_delay[5], BufferLen_noDelay[0], staticThres[20.000000], distanceThres[100.000000], "
        "sigma[5.000000], outputCoordType[0], dumpFilePath[./]";
    const Case cases[] = {
        {kEvaluated,
         {config, "XMLConfig  holdRadius[6.000000], resetOnLost[1]",
          "XMLConfig  trendSmoothing[0.280000], followExit[0.030000]"}},
        {"<trendSmoothing>0.5</trendSmoothing>", {config, "XMLConfig  trendSmoothing[0.500000], followExit[0.000000]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        LogCapture capture;
        const auto engine = engineWith(2, c.keys);
        const std::vector<std::string> texts = capture.texts();
        // Three lines surround the expected messages: two before them and the filter's after. With
        // three messages the last index used is 5, so at least 6 lines are needed.
        ASSERT_GE(texts.size(), c.messages.size() + 3);
        EXPECT_EQ(functionOf(texts[1]), "checkAlgoInfo");
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(functionOf(texts[2 + i]), "readConfigFromXML");
            EXPECT_EQ(messageOf(texts[2 + i]), c.messages[i]);
        }
        // The filter's line directly behind the last message shows that the reader wrote nothing
        // more.
        EXPECT_EQ(functionOf(texts[2 + c.messages.size()]), "GaussianFilter");
    }
}

TEST(TrendTuning, ResetAndAFrameWithoutSubjectGiveAFreshEnginesResults) {
    const std::vector<SmoothInfo> first = standWalkStand(0, 500.0f, 300.0f);
    // The first run ends while the window still follows the walker.
    const std::vector<SmoothInfo> cut(first.begin(), first.begin() + 60);
    // Starts at 61 because index 60 goes to the frame without subject. The subject also stands
    // elsewhere, so state left from the first run would pull the results away from a fresh
    // engine's.
    const std::vector<SmoothInfo> second = standWalkStand(61, 900.0f, 250.0f);
    for (const int32_t delayNum : {0, 1, 2}) {
        SCOPED_TRACE("delayNum " + std::to_string(delayNum));
        const auto fresh = engineWith(delayNum, kEvaluated);
        const std::vector<SmoothOutput> expected = feed(*fresh, second);
        // The rule is at work on the second run.
        EXPECT_FALSE(sameResults(expected, feed(*engineWith(delayNum, kHoldKeys), second)));

        const auto reset = engineWith(delayNum, kEvaluated);
        feed(*reset, cut);
        // Without this the comparison below would prove little, as there would be no follow state
        // for the reset to clear.
        ASSERT_TRUE(gaussianOf(*reset).trendFollow()->isFollowing());
        EXPECT_EQ(reset->reset(), 0);
        EXPECT_TRUE(sameResults(feed(*reset, second), expected));

        const auto lost = engineWith(delayNum, kEvaluated);
        feed(*lost, cut);
        ASSERT_TRUE(gaussianOf(*lost).trendFollow()->isFollowing());
        SmoothOutput out{};
        // A centre of 0, 0 stands for no subject. The engine has resetOnLost at 1 through
        // kEvaluated.
        const SmoothInfo none = makeFrame(60, 0.0f, 0.0f);
        EXPECT_EQ(lost->getSmoothCropWindow(&none, &out), -1);
        // Asked before the second run is fed, since new frames would build the state up again.
        EXPECT_FALSE(gaussianOf(*lost).trendFollow()->isFollowing());
        EXPECT_FALSE(gaussianOf(*lost).trendFollow()->isSet());
        EXPECT_TRUE(sameResults(feed(*lost, second), expected));
    }
}

}  // namespace
