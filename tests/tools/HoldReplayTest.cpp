// The shipped trajectories replayed with the example tuning that turns on the hold radius and the clean start,
// and without it: the figures that docs/hold-and-clean-start.md states, as the summary prints them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "read/Input.h"
#include "read/Scenario.h"
#include "run/Runner.h"
#include "run/Summary.h"
#include "run/Sweep.h"
#include "support/Fixtures.h"
#include "write/ResultsCsv.h"
#include "write/TextReport.h"

namespace lunavel::replay {
namespace {

// Recorded trajectories are run through the engine with and without the tuning file that sets
// holdRadius and resetOnLost, and the summary figures must come out exactly as documented. Most
// tests follow one path: an input is loaded, a RunConfig is filled, runStream produces the calls
// and summarize condenses them. Figures are compared as formatted text, so a change too small to
// alter the last printed digit passes. Other tests sweep the two keys, compare whole result tables
// and check how the report names the keys.
const std::string kSource = LUNAVEL_SOURCE_DIR;
const std::string kTrajectories = kSource + "/tests/data/trajectories/";
const std::string kBothOn = kSource + "/docs/tuning/hold-and-clean-start.xml";

std::string printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Loads the trajectory afresh on each call, so runs share no state through the input. With keysOn
// false the tuning stays as RunConfig makes it.
RunResult replay(const std::string& file, int32_t delay, bool keysOn) {
    RunConfig config;
    config.delay = delay;
    if (keysOn) {
        config.tuning = RunTuning::fromFile(kBothOn);
    }
    return runStream(loadInput(kTrajectories + file, Geometry{}), config);
}

TEST(HoldReplay, TheShippedTrajectoriesGiveTheDocumentedFigures) {
    struct Case {
        const char* file;
        int32_t delay;
        bool keysOn;
        const char* heldPercent;
        const char* meanDistance;
        const char* smoothedJitter;
        std::size_t longestHold;
        std::size_t preGapReturns;
    };
    // The tree appears only with the keys off, because TheStillTreeIsBitForBitTheSame shows that
    // its results with them on are identical.
    const Case cases[] = {
        {"vtest_person1_csrt.csv", 0, false, "97.0", "119.09", "0.530", 228, 0},
        {"vtest_person1_csrt.csv", 0, true, "22.2", "13.39", "0.762", 49, 0},
        {"vtest_person1_csrt.csv", 2, false, "97.5", "117.12", "0.522", 228, 0},
        {"vtest_person1_csrt.csv", 2, true, "22.5", "6.61", "0.743", 49, 0},
        {"megamind_face_haar.csv", 0, false, "50.4", "42.05", "18.476", 59, 2},
        {"megamind_face_haar.csv", 0, true, "33.0", "34.27", "15.828", 59, 0},
        {"megamind_face_haar.csv", 2, false, "53.8", "40.17", "18.651", 57, 2},
        {"megamind_face_haar.csv", 2, true, "35.1", "31.62", "15.519", 57, 0},
        {"tree_crown_csrt.csv", 0, false, "94.1", "1.93", "0.013", 64, 0},
        {"tree_crown_csrt.csv", 2, false, "97.0", "1.88", "0.004", 64, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", delayNum " + std::to_string(c.delay) + (c.keysOn ? ", on" : ", off"));
        const RunResult run = replay(c.file, c.delay, c.keysOn);
        // Stops here if the run built no engine or several, since the checks below index the first
        // one.
        ASSERT_EQ(run.engines.size(), 1u);
        // Confirms that the tuning reached the engine; otherwise a file that was not applied would
        // show up only as wrong figures.
        EXPECT_EQ(run.engines[0].tuning.holdRadius, c.keysOn ? 6.0f : 0.0f);
        EXPECT_EQ(run.engines[0].tuning.resetOnLost, c.keysOn ? 1 : 0);
        const Summary s = summarize(run);
        EXPECT_EQ(printed("%.1f", s.heldPercent), c.heldPercent);
        EXPECT_EQ(printed("%.2f", s.meanDistance), c.meanDistance);
        EXPECT_EQ(printed("%.3f", s.smoothedJitter), c.smoothedJitter);
        // Must hold before longestHold is used: that member is an index into holds, not a length,
        // and an empty list has no element to look up.
        ASSERT_FALSE(s.holds.empty());
        EXPECT_EQ(s.holds[s.longestHold].length, c.longestHold);
        EXPECT_EQ(s.preGapReturns, c.preGapReturns);
    }
}

TEST(HoldReplay, TheFacesGoBackUpTo229PxWithoutTheCleanStart) {
    // The distance grows from 172.36 px without delay to 229.36 px at delayNum 2; the second is
    // the one in the test's name.
    EXPECT_EQ(printed("%.2f", summarize(replay("megamind_face_haar.csv", 0, false)).preGapReturnDistance), "172.36");
    EXPECT_EQ(printed("%.2f", summarize(replay("megamind_face_haar.csv", 2, false)).preGapReturnDistance), "229.36");
}

TEST(HoldReplay, TheRadiusSweptAtDelayTwo) {
    struct Case {
        const char* file;
        const char* holdRadius;
        const char* resetOnLost;
        const char* heldPercent;
        const char* meanDistance;
        std::size_t preGapReturns;
    };
    // On the face trajectory either key alone is enough to bring the pre-gap returns to 0, against
    // 2 with both off in the first table. On the tree, radius 8 gives the figures of the run
    // without the keys, while radius 4 lowers the held share from 97.0 to 92.4.
    const Case cases[] = {
        {"vtest_person1_csrt.csv", "4", "1", "17.2", "5.00", 0},
        {"vtest_person1_csrt.csv", "8", "1", "25.1", "8.22", 0},
        {"tree_crown_csrt.csv", "4", "1", "92.4", "1.92", 0},
        {"tree_crown_csrt.csv", "8", "1", "97.0", "1.88", 0},
        {"megamind_face_haar.csv", "0", "1", "56.2", "39.81", 0},
        {"megamind_face_haar.csv", "4", "0", "33.2", "31.16", 0},
        {"megamind_face_haar.csv", "6", "0", "34.6", "31.59", 0},
        {"megamind_face_haar.csv", "8", "0", "36.1", "31.98", 0},
        {"megamind_face_haar.csv", "4", "1", "33.7", "31.16", 0},
        {"megamind_face_haar.csv", "8", "1", "36.5", "32.08", 0},
    };
    // The zeros only complete the syntax. The axes supply the key names, and each case passes its
    // own values to sweepTuning in the same order.
    const std::vector<SweepAxis> axes = parseSweep({"holdRadius=0", "resetOnLost=0"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", holdRadius " + c.holdRadius + ", resetOnLost " + c.resetOnLost);
        RunConfig config;
        config.delay = 2;
        config.tuning = sweepTuning(RunTuning{}, axes, {c.holdRadius, c.resetOnLost});
        const Summary s = summarize(runStream(loadInput(kTrajectories + c.file, Geometry{}), config));
        EXPECT_EQ(printed("%.1f", s.heldPercent), c.heldPercent);
        EXPECT_EQ(printed("%.2f", s.meanDistance), c.meanDistance);
        EXPECT_EQ(s.preGapReturns, c.preGapReturns);
    }
}

TEST(HoldReplay, TheBuiltInScenarioAtDelayTwo) {
    // Built once and passed to both runs, so only the tuning differs between them.
    const Stream scenario = builtInScenario(Geometry{});
    for (const bool keysOn : {false, true}) {
        SCOPED_TRACE(keysOn ? "on" : "off");
        RunConfig config;
        config.delay = 2;
        config.tuning = RunTuning::fromFile(keysOn ? kBothOn : "");
        const Summary s = summarize(runStream(scenario, config));
        EXPECT_EQ(printed("%.2f", s.meanDistance), keysOn ? "4.21" : "152.35");
        EXPECT_EQ(printed("%.1f", s.heldPercent), keysOn ? "40.0" : "74.3");
        EXPECT_EQ(s.preGapReturns, keysOn ? 0u : 1u);
    }
}

TEST(HoldReplay, TheStillTreeIsBitForBitTheSame) {
    for (const int32_t delay : {0, 2}) {
        SCOPED_TRACE(delay);
        // Compares the complete CSV text, so one differing digit in one row fails, even where the
        // rounded summary would not show it.
        EXPECT_EQ(resultsCsv(replay("tree_crown_csrt.csv", delay, true)),
                  resultsCsv(replay("tree_crown_csrt.csv", delay, false)));
    }
}

TEST(HoldReplay, SweepsSetTheKeysAndTheSummaryShowsThemWhenOn) {
    // Bad values are refused while the sweep is parsed, before any run: a word among the radii,
    // and a fraction for the switch.
    EXPECT_THROW(parseSweep({"holdRadius=6,wide"}), UsageError);
    EXPECT_THROW(parseSweep({"resetOnLost=0,1.5"}), UsageError);
    const std::vector<SweepAxis> axes = parseSweep({"holdRadius=0,6", "resetOnLost=0,1"});
    const Stream walker = loadInput(kTrajectories + "vtest_person1_csrt.csv", Geometry{});
    // The four combinations of the two axes. Each expected text ends with the line break, which
    // proves that nothing follows the keys in the engine line.
    const struct {
        std::vector<std::string> values;
        const char* shown;  // null: neither key in the engine line
    } cases[] = {
        {{"0", "0"}, nullptr},
        {{"6", "0"}, ", holdRadius 6 px\n"},
        {{"0", "1"}, ", resetOnLost 1\n"},
        {{"6", "1"}, ", holdRadius 6 px, resetOnLost 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values[0] + " " + c.values[1]);
        RunConfig config;
        config.tuning = sweepTuning(RunTuning{}, axes, c.values);
        const RunResult run = runStream(walker, config);
        ASSERT_EQ(run.engines.size(), 1u);
        EXPECT_EQ(run.engines[0].tuning.holdRadius, c.values[0] == "6" ? 6.0f : 0.0f);
        EXPECT_EQ(run.engines[0].tuning.resetOnLost, c.values[1] == "1" ? 1 : 0);
        const std::string report = formatReport(walker, run, summarize(run), std::nullopt);
        // Cuts out the engine line together with its line break: the + 1 keeps the '\n' that the
        // expected texts end with.
        const std::string engineLine =
            report.substr(report.find("engine: "), report.find("\nframes") - report.find("engine: ") + 1);
        if (c.shown == nullptr) {
            EXPECT_EQ(engineLine.find("holdRadius"), std::string::npos);
            EXPECT_EQ(engineLine.find("resetOnLost"), std::string::npos);
        } else {
            // Anchoring on the item just before the keys shows that no other key slipped in: with
            // only resetOnLost on, holdRadius cannot stand between them.
            EXPECT_NE(engineLine.find(std::string("coordinate 0") + c.shown), std::string::npos) << engineLine;
        }
    }
}

}  // namespace
}  // namespace lunavel::replay
