// A stream run through the library, its log replayed: the same results, and the
// comparison with the log's "Final Output" lines says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "read/Input.h"
#include "read/LogRouter.h"
#include "read/Numbers.h"
#include "read/Scenario.h"
#include "run/Runner.h"
#include "run/Summary.h"
#include "support/Fixtures.h"
#include "write/ResultsCsv.h"

namespace lunavel::replay {
namespace {

// Centres are compared after both go through sixDecimals, so a difference too small to show in six
// decimals does not count. The validity flag and the window sizes must match exactly. The frame
// index is not looked at.
bool sixDecimalsEqual(const SmoothOutput& a, const SmoothOutput& b) {
    return a.isResultValid == b.isResultValid &&
           sixDecimals(static_cast<double>(a.cropCenter.x)) == sixDecimals(static_cast<double>(b.cropCenter.x)) &&
           sixDecimals(static_cast<double>(a.cropCenter.y)) == sixDecimals(static_cast<double>(b.cropCenter.y)) &&
           a.cropWindowWidth == b.cropWindowWidth && a.cropWindowHeight == b.cropWindowHeight;
}

// The log of a run as a device would show it, other programs' lines between.
std::string deviceLog(const Stream& stream, const RunConfig& config, RunResult& original) {
    LogRecorder recorder;
    {
        // The sink lives in its own block, so recording ends with the run and the recorder is read
        // afterwards. The same run fills the log and the caller's original, so the two describe
        // the same results.
        ScopedLogSink sink(&recorder);
        original = runStream(stream, config);
    }
    std::string text = "--------- beginning of main\n";
    int sequence = 0;
    for (const RecordedLine& line : recorder.lines()) {
        text += threadtimeLine(line, sequence++) + "\n";
        // The sequence number has already moved on here, so a foreign line follows the 7th, 14th
        // and later multiples of seven. It has the shape of a real log line from another process,
        // which the parser must pass over without losing its place.
        if (sequence % 7 == 0) {
            text += "06-11 14:00:00.000   800   812 D CameraProvider: request " + std::to_string(sequence) + "\n";
        }
    }
    return text;
}

TEST(ReplayRoundTrip, ReplayedLogGivesTheSameResults) {
    for (const int delay : {0, 2}) {
        SCOPED_TRACE("delayNum " + std::to_string(delay));
        const Stream scenario = builtInScenario(Geometry{});
        RunConfig config;
        config.delay = delay;
        RunResult original;
        const std::string log = deviceLog(scenario, config, original);

        // No --delay this time: the engine takes the log's creation values.
        const Stream replayed = parseInputText(log, "device.log", Geometry{});
        // Equal frame counts come first: with a frame lost or added in the log, the comparisons
        // below would set unrelated results side by side.
        ASSERT_EQ(replayed.frameCount(), scenario.frameCount());
        const RunResult again = runStream(replayed, RunConfig{});
        // One engine is expected, so reading the creation values from the log must not lead to a
        // second one. Its delay can have come from the log alone, as the replay's RunConfig names
        // none.
        ASSERT_EQ(again.engines.size(), 1u);
        EXPECT_EQ(again.engines[0].algoInfo.delayNum, delay);

        EXPECT_EQ(resultsCsv(again), resultsCsv(original));
        const Comparison comparison = compareWithLog(again);
        const Summary summary = summarize(again);
        // The number compared must equal the number of results. Without this, a comparison that
        // matched no log lines at all would also report zero differences.
        EXPECT_EQ(comparison.compared, summary.results);
        EXPECT_EQ(comparison.differing, 0u);
        EXPECT_EQ(comparison.largest, 0.0);
        EXPECT_FALSE(comparison.firstDiffering.has_value());
    }
}

TEST(ReplayRoundTrip, ALogWithTheOptInKeysOnReadsBackWithTheirLine) {
    struct Case {
        const char* keys;
        std::vector<const char*> lines;
    };
    // Keys are logged in pairs on one line: holdRadius with resetOnLost, trendSmoothing with
    // followExit. The last case sets one key of its pair, and the line still carries the other at
    // 0.000000.
    const Case cases[] = {
        {"<holdRadius>6</holdRadius><resetOnLost>1</resetOnLost>", {"XMLConfig  holdRadius[6.000000], resetOnLost[1]"}},
        {"<holdRadius>6</holdRadius><resetOnLost>1</resetOnLost><trendSmoothing>0.28</trendSmoothing>"
         "<followExit>0.03</followExit>",
         {"XMLConfig  holdRadius[6.000000], resetOnLost[1]",
          "XMLConfig  trendSmoothing[0.280000], followExit[0.030000]"}},
        {"<trendSmoothing>0.5</trendSmoothing>", {"XMLConfig  trendSmoothing[0.500000], followExit[0.000000]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const Stream scenario = builtInScenario(Geometry{});
        // The file is declared in the loop body, so it exists through the original run and the
        // replay, which both use this tuning.
        lunavel::testing::TempFile tuning(std::string("<Smooth>") + c.keys + "</Smooth>");
        RunConfig config;
        config.tuning = RunTuning::fromFile(tuning.path());
        RunResult original;
        // deviceLog fills original while the argument is being evaluated, so original holds its
        // results from the next statement on and not before.
        const Stream replayed = parseInputText(deviceLog(scenario, config, original), "device.log", Geometry{});
        for (const char* line : c.lines) {
            EXPECT_NE(replayed.loggedTuning.find(line), std::string::npos) << replayed.loggedTuning;
        }
        const RunResult again = runStream(replayed, config);
        EXPECT_EQ(resultsCsv(again), resultsCsv(original));
        EXPECT_EQ(compareWithLog(again).differing, 0u);
    }
}

TEST(ReplayRoundTrip, AnotherTuningShowsWhereItDiffers) {
    const Stream scenario = builtInScenario(Geometry{});
    RunResult original;
    // The log is made with the default tuning. The replay below changes staticThres alone, so a
    // difference from the log's results comes from that key.
    const Stream replayed = parseInputText(deviceLog(scenario, RunConfig{}, original), "device.log", Geometry{});

    lunavel::testing::TempFile tuning("<Smooth><staticThres>5</staticThres></Smooth>");
    RunConfig config;
    config.tuning = RunTuning::fromFile(tuning.path());
    const RunResult again = runStream(replayed, config);
    const Comparison comparison = compareWithLog(again);
    // A hard assertion, because the optional is dereferenced at the end of the test.
    ASSERT_TRUE(comparison.firstDiffering.has_value());
    EXPECT_GT(comparison.differing, 0u);
    EXPECT_GT(comparison.largest, 0.0);

    // The first differing call is the first whose result differs from the original run.
    std::size_t first = 0;
    // The expected index is found without the log, by walking both runs call by call. If no call
    // differed, the loop would stop at calls.size(), which is no valid call index, and the
    // comparison below would fail.
    while (first < again.calls.size() && sixDecimalsEqual(again.calls[first].output, original.calls[first].output)) {
        ++first;
    }
    // Both sides count calls from zero, so the reported position can be used directly as an index
    // into the run's calls.
    EXPECT_EQ(*comparison.firstDiffering, first);
}

}  // namespace
}  // namespace lunavel::replay
