// The shipped trajectories and the built-in scenario replayed with the example tuning that turns on the trend and
// follow rule: the figures that docs/trend-and-follow.md states, as the summary prints them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "read/Input.h"
#include "read/Scenario.h"
#include "run/Runner.h"
#include "run/Summary.h"
#include "write/ResultsCsv.h"

namespace lunavel::replay {
namespace {

// These constants are initialised from top to bottom, so kSource must stay ahead of the two built
// from it.
const std::string kSource = LUNAVEL_SOURCE_DIR;
const std::string kTrajectories = kSource + "/tests/data/trajectories/";
const std::string kRuleOn = kSource + "/docs/tuning/trend-and-follow.xml";

std::string printed(const char* format, double value) {
    char text[64];
    // Rounds as the format says and cuts the text at 63 characters.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

RunResult replay(const Stream& stream, int32_t delay, bool ruleOn) {
    RunConfig config;
    config.delay = delay;
    // Without the rule, config keeps its default tuning, which makes that run the baseline for
    // comparison.
    if (ruleOn) {
        config.tuning = RunTuning::fromFile(kRuleOn);
    }
    return runStream(stream, config);
}

// Figures are compared as rounded text, so a case tolerates changes below its last printed digit:
// "8.3" accepts 8.26 but not 8.36. Each input runs with delays 0 and 2, since the delay shifts all
// three figures.
TEST(TrendReplay, TheShippedTrajectoriesAndTheScenarioGiveTheDocumentedFigures) {
    struct Case {
        const char* file;  // null: the built-in scenario
        int32_t delay;
        const char* heldPercent;
        const char* meanDistance;
        const char* smoothedJitter;
    };
    const Case cases[] = {
        {"vtest_person1_csrt.csv", 0, "8.3", "6.49", "0.675"},
        {"vtest_person1_csrt.csv", 2, "10.1", "4.30", "0.621"},
        {"megamind_face_haar.csv", 0, "27.8", "33.70", "15.498"},
        {"megamind_face_haar.csv", 2, "30.3", "32.00", "14.774"},
        {nullptr, 0, "38.1", "7.00", "0.556"},
        {nullptr, 2, "40.4", "4.24", "0.547"},
    };
    for (const Case& c : cases) {
        // Names the input and delay in a failure message, as all cases share the same
        // expectations.
        SCOPED_TRACE(std::string(c.file ? c.file : "scenario") + ", delayNum " + std::to_string(c.delay));
        const Stream stream = c.file ? loadInput(kTrajectories + c.file, Geometry{}) : builtInScenario(Geometry{});
        const Summary s = summarize(replay(stream, c.delay, true));
        EXPECT_EQ(printed("%.1f", s.heldPercent), c.heldPercent);
        EXPECT_EQ(printed("%.2f", s.meanDistance), c.meanDistance);
        EXPECT_EQ(printed("%.3f", s.smoothedJitter), c.smoothedJitter);
        // Holds for every case, so it has no column in the table.
        EXPECT_EQ(s.preGapReturns, 0u);
    }
}

// Compares the complete results text with the rule on and off, so a difference in any written
// digit fails, at either delay. Unlike the figures above, nothing is rounded here beyond what
// resultsCsv itself writes.
TEST(TrendReplay, TheStillTreeIsTheDefaultBitForBit) {
    const Stream tree = loadInput(kTrajectories + "tree_crown_csrt.csv", Geometry{});
    for (const int32_t delay : {0, 2}) {
        SCOPED_TRACE("delayNum " + std::to_string(delay));
        EXPECT_EQ(resultsCsv(replay(tree, delay, true)), resultsCsv(replay(tree, delay, false)));
    }
}

}  // namespace
}  // namespace lunavel::replay
