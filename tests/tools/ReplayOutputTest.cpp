// What the tool writes: the summary figures, results.csv, plot.svg and sweeps.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "Cli.h"
#include "read/Scenario.h"
#include "run/Runner.h"
#include "run/Summary.h"
#include "run/Sweep.h"
#include "support/Fixtures.h"
#include "write/ResultsCsv.h"
#include "write/SvgPlot.h"
#include "write/SweepOutputs.h"
#include "write/TextReport.h"

namespace lunavel::replay {
namespace {

// An accepted call with a valid result in a window of 40 by 20. The result's subject is the
// subject of the same call, as without delay; tests that need drift change resultTracked
// afterwards.
CallRecord result(int run, float x, float y, float trackedX, float trackedY) {
    CallRecord call;
    call.accepted = true;
    call.run = run;
    call.tracked = Point2f{trackedX, trackedY};
    call.resultTracked = call.tracked;
    call.output.isResultValid = true;
    call.output.cropCenter = Point2f{x, y};
    call.output.cropWindowWidth = 40;
    call.output.cropWindowHeight = 20;
    return call;
}

// Seven calls, delayNum 0: a hold of two frames, a frame without subject, then a walk.
RunResult handMadeRun() {
    RunResult run;
    run.calls = {
        result(1, 100, 100, 100, 100), result(1, 100, 100, 104, 100), result(1, 100, 100, 100, 103), CallRecord{},
        result(2, 110, 100, 110, 100), result(2, 120, 100, 126, 100), result(2, 134, 100, 130, 100),
    };
    // The lost frame has a failing ret and already belongs to run 2, so the calls before and after
    // it are in different runs.
    run.calls[3].ret = -1;
    run.calls[3].run = 2;
    for (std::size_t i = 0; i < run.calls.size(); ++i) {
        run.calls[i].frameIndex = static_cast<int64_t>(i);
        run.calls[i].output.frameIndex = static_cast<int64_t>(i);
        // With no delay each call's result is about its own frame; the lost call gets an index as
        // well, which keeps positions and frame numbers equal.
        run.calls[i].resultCall = i;
    }
    return run;
}

TEST(ReplaySummary, FiguresOfASmallStreamKnownByHand) {
    const Summary s = summarize(handMadeRun());
    EXPECT_EQ(s.frames, 7u);
    EXPECT_EQ(s.results, 6u);
    EXPECT_EQ(s.withoutSubject, 1u);
    EXPECT_EQ(s.held, 2u);
    // The share is taken of the 6 results and not of the 7 frames: 2 of 6 is a third.
    EXPECT_NEAR(s.heldPercent, 100.0 / 3.0, 1e-9);
    // Triplets (0,1,2) and (4,5,6): tracked |(-8,3)| and 12, smoothed 0 and 4.
    EXPECT_EQ(s.jitterSamples, 2u);
    // Jitter is the length of a - 2b + c over three calls in a row. For x in calls 0 to 2 that is
    // 100 - 208 + 100 = -8, for y 100 - 200 + 103 = 3, so the length is the root of 73. No triplet
    // spans the lost call 3, which leaves two samples.
    EXPECT_NEAR(s.trackedJitter, (std::sqrt(73.0) + 12.0) / 2.0, 1e-9);
    EXPECT_NEAR(s.smoothedJitter, 2.0, 1e-9);
    EXPECT_NEAR(s.jitterReduction, (1.0 - 2.0 / ((std::sqrt(73.0) + 12.0) / 2.0)) * 100.0, 1e-9);
    // The distances between window centre and subject, with nothing for the lost call: 17 px over
    // 6 results. The largest, 6, is at call 5, counted with the lost call included.
    EXPECT_NEAR(s.meanDistance, (0 + 4 + 3 + 0 + 6 + 4) / 6.0, 1e-9);
    EXPECT_EQ(s.maxDistance, 6.0);
    EXPECT_EQ(s.maxDistanceCall, 5u);
    ASSERT_EQ(s.holds.size(), 1u);
    // A hold begins with the first call that repeats the previous centre. Call 0 only sets the
    // window, so the hold is calls 1 and 2 and its length is 2, not 3.
    EXPECT_EQ(s.holds[0].firstCall, 1u);
    EXPECT_EQ(s.holds[0].lastCall, 2u);
    EXPECT_EQ(s.holds[0].length, 2u);
    EXPECT_EQ(s.holds[0].maxDrift, 4.0);
    // The drifts are 4 px sideways and 3 px down. The central half of a 40 by 20 window reaches 10
    // px and 5 px from the centre, so the subject is still inside.
    EXPECT_FALSE(s.holds[0].walkedAway);
}

TEST(ReplaySummary, HeldWindowWhoseSubjectWalksAwayStandsOut) {
    RunResult run = handMadeRun();
    // 6 px below a window 20 px high: out of its central half.
    run.calls[2].resultTracked = Point2f{100, 106};
    const Summary s = summarize(run);
    ASSERT_EQ(s.holds.size(), 1u);
    EXPECT_TRUE(s.holds[0].walkedAway);
    EXPECT_EQ(s.holds[0].maxDrift, 6.0);
    EXPECT_EQ(s.holds[0].maxDriftCall, 2u);
    const std::string report = formatReport(Stream{}, run, s, std::nullopt);
    EXPECT_NE(report.find("WARNING: the window stayed held for 2 frames (frames 1 to 2) while its subject moved up "
                          "to 6.00 px away from it (frame 2)"),
              std::string::npos)
        << report;

    // A hold does not reach across a frame without subject.
    run.calls[4].output.cropCenter = Point2f{100, 100};
    // Call 4 now has the same centre as call 2, the last result before the lost frame, yet the
    // count stays at 2.
    EXPECT_EQ(summarize(run).held, 2u);
}

TEST(ReplayResults, OneRowPerCallWithFloatsThatReadBack) {
    RunResult run = handMadeRun();
    // Neither number is exact in binary, so too few digits would read back as another float. Nine
    // significant digits are enough for any float, which is why the row below shows 0.100000001.
    run.calls[0].output.cropCenter = Point2f{0.1f, 1e-7f};
    const std::string csv = resultsCsv(run);
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "frameIndex,ret,isResultValid,cropCenterX,cropCenterY,cropWindowWidth,cropWindowHeight");
    std::getline(lines, line);
    EXPECT_EQ(line, "0,0,1,0.100000001,1.00000001e-07,40,20");
    EXPECT_EQ(std::strtof("0.100000001", nullptr), 0.1f);
    EXPECT_EQ(std::strtof("1.00000001e-07", nullptr), 1e-7f);
    // Skips the rows of calls 1 and 2 and stops at the row of call 3, the lost frame. Its four
    // result fields are empty and not 0, so they cannot be taken for a window at the origin, and
    // the row keeps its seven columns.
    std::getline(lines, line);
    std::getline(lines, line);
    std::getline(lines, line);
    EXPECT_EQ(line, "3,-1,0,,,,");
    std::size_t rows = 0;
    // Counts again from the start of the text, header included. A newline at the end adds no row,
    // because getline then finds nothing to read.
    for (std::istringstream all(csv); std::getline(all, line);) {
        ++rows;
    }
    EXPECT_EQ(rows, 1 + run.calls.size());
}

// Splits on whitespace, so an "x,y" pair without inner spaces counts as one point. The element
// must have a points attribute: a null pointer must not reach the string stream.
std::size_t pointCount(const tinyxml2::XMLElement* polyline) {
    std::istringstream points(polyline->Attribute("points"));
    std::size_t count = 0;
    for (std::string pair; points >> pair;) {
        ++count;
    }
    return count;
}

TEST(ReplayPlot, ParsesAsXmlWithOnePointPerResult) {
    const Stream scenario = builtInScenario(Geometry{});
    const RunResult run = runStream(scenario, RunConfig{});
    const Summary summary = summarize(run);
    const std::string svg = plotSvg(scenario, run, summary);

    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(svg.c_str()), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
    const tinyxml2::XMLElement* root = doc.RootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Name(), "svg");
    EXPECT_STREQ(root->Attribute("xmlns"), "http://www.w3.org/2000/svg");

    // Looking up a name that never occurred gives 0, so a series or mark missing from the plot
    // fails its comparison below instead of being skipped.
    std::map<std::string, std::size_t> points;
    std::map<std::string, std::size_t> marks;
    // Depth-first over every element.
    std::vector<const tinyxml2::XMLElement*> pending{root};
    while (!pending.empty()) {
        const tinyxml2::XMLElement* e = pending.back();
        pending.pop_back();
        if (const char* series = e->Attribute("data-series")) {
            points[series] = pointCount(e);
        }
        if (const char* kind = e->Attribute("class")) {
            // The key is the element's name and its whole class attribute, as in "rect.held"; an
            // element with two classes would be counted under both words together.
            ++marks[std::string(e->Name()) + "." + kind];
        }
        for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c != nullptr; c = c->NextSiblingElement()) {
            pending.push_back(c);
        }
    }
    // Tracked lines have a point for each accepted frame, the other series one for each result.
    // The two counts are kept apart because an accepted frame need not have a result.
    const std::size_t accepted = summary.frames - summary.withoutSubject;
    for (const char* series : {"smoothed-x", "smoothed-y", "distance", "crop-width", "crop-height"}) {
        SCOPED_TRACE(series);
        EXPECT_EQ(points[series], summary.results);
    }
    EXPECT_EQ(points["tracked-x"], accepted);
    EXPECT_EQ(points["tracked-y"], accepted);
    // Four panels, each marking every frame without subject and shading every hold.
    EXPECT_EQ(marks["path.lost"], 4 * summary.withoutSubject);
    std::size_t away = 0;
    for (const Hold& hold : summary.holds) {
        away += hold.walkedAway ? 1 : 0;
    }
    // The scenario must contain a hold whose subject walks away, or the checks of its marks would
    // pass by comparing 0 with 0.
    EXPECT_GT(away, 0u);
    EXPECT_EQ(marks["rect.held-away"], 4 * away);
    EXPECT_EQ(marks["rect.held"], 4 * (summary.holds.size() - away));
    // Not multiplied by four: the label appears once for each such hold, the shading in all
    // panels.
    EXPECT_EQ(marks["text.away-label"], away);
}

TEST(ReplaySweep, EveryCombinationOverEveryInputInOrder) {
    Stream shortScenario = builtInScenario(Geometry{});
    // Shortened to keep eight runs quick. The summaries below still expect 40 frames, so the first
    // 40 events must all be frames.
    shortScenario.events.resize(40);
    Stream second = shortScenario;
    second.name = "second";
    const std::vector<SweepAxis> axes = parseSweep({"gaussianSigma=2,7", "delay=0,1"});
    lunavel::testing::TempFolder folder;
    const std::vector<SweepRow> rows =
        runSweep({shortScenario, second}, axes, RunConfig{}, sweepTuningFiles(folder.path()), false);
    ASSERT_EQ(rows.size(), 8u);
    // The input changes slowest and the last axis fastest. Row 5 is the second input with sigma 2
    // (5 % 4 = 1) and delay 1 (5 % 2 = 1).
    const double sigmas[] = {2, 2, 7, 7};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].input, i < 4 ? "built-in scenario" : "second");
        EXPECT_EQ(rows[i].engine.tuning.sigma, sigmas[i % 4]);
        EXPECT_EQ(rows[i].engine.algoInfo.delayNum, static_cast<int32_t>(i % 2));
        EXPECT_EQ(rows[i].summary.frames, 40u);
    }
    const std::string csv = sweepCsv(rows);
    // Eight rows and the header, each ended by a newline.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 9);
}

TEST(ReplaySweep, AnyKeyOfTheTuningCanBeSweptAndGetsAColumnWhenTheTableHasNone) {
    Stream scenario = builtInScenario(Geometry{});
    scenario.events.resize(40);
    // Three axes with 2, 1 and 2 values give four rows. staticThres gets no extra column in the
    // header expected below, unlike the other two keys.
    const std::vector<SweepAxis> axes =
        parseSweep({"trendSmoothing=0,0.5", "staticThres=10", "smoothBufferLen.noDelay=4,9"});
    lunavel::testing::TempFolder folder;
    const std::vector<SweepRow> rows = runSweep({scenario}, axes, RunConfig{}, sweepTuningFiles(folder.path()), false);
    ASSERT_EQ(rows.size(), 4u);
    const std::string csv = sweepCsv(rows, axes);
    const std::string header = csv.substr(0, csv.find('\n'));
    EXPECT_EQ(header,
              sweepCsvHeader().substr(0, sweepCsvHeader().size() - 1) + ",trendSmoothing,smoothBufferLen.noDelay");
    const char* tails[] = {",0,4\n", ",0,9\n", ",0.5,4\n", ",0.5,9\n"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].engine.tuning.trendSmoothing, i < 2 ? 0.0f : 0.5f);
        // The default RunConfig runs without delay, so the noDelay length is the one that the
        // engine ends up with.
        EXPECT_EQ(rows[i].engine.bufferLen, i % 2 == 0 ? 4 : 9);
        const std::string line = sweepCsvRow(rows[i], axes);
        // Compares only the end of the row, where the added columns stand in the order of the
        // axes; the figures before them are left to other tests.
        EXPECT_EQ(line.substr(line.size() - std::string(tails[i]).size()), tails[i]) << line;
    }
    // A key that holds a path is refused as an axis.
    EXPECT_THROW(parseSweep({"dumpFilePath=/tmp/"}), UsageError);
}

TEST(ReplayCommandLine, RefusesWhatItCannotTake) {
    // Wrong values, a repeated option, a pair that excludes each other, an incomplete size, an
    // unknown option and one without its value. The sweep text is parsed in the same block, so
    // either step may be the one that refuses.
    const std::vector<std::vector<std::string>> cases = {
        {"--delay", "two"},
        {"--delay", "-1"},
        {"--sweep", "sigma=1,2"},
        {"--sweep", "smoothBufferLen=4.5"},
        {"--input", "a", "--input", "b"},
        {"--sweep", "delay=1", "--dump"},
        {"--tracking-size", "1920"},
        {"--bogus"},
        {"--out"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        EXPECT_THROW(
            {
                const Options options = parseArguments(args);
                parseSweep(options.sweep);
            },
            UsageError);
    }
    // An option may take its value after "=" or as the next argument, and --sweep goes on taking
    // arguments, so it holds two axes here. No EIS input size is given, so it follows the tracking
    // size of 1280.
    const Options options = parseArguments(
        {"--tracking-size", "1280x720", "--eis-output=1152x648", "--sweep", "delay=0,1", "staticThres=5"});
    EXPECT_EQ(options.geometry.eisInputWidth, 1280);
    EXPECT_EQ(options.geometry.eisOutputHeight, 648);
    EXPECT_EQ(options.sweep.size(), 2u);
}

}  // namespace
}  // namespace lunavel::replay
