// The tuner: its search against a brute-force loop, the files it writes, its determinism across threads, and the
// inputs it refuses.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Cli.h"
#include "ToolRun.h"
#include "engine/Smooth.h"
#include "run/Tune.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "write/TuneReport.h"

namespace lunavel::replay {
namespace {

using lunavel::testing::runReplayCaptured;
using lunavel::testing::TempFolder;
using lunavel::testing::ToolRun;

// A capture in the tool's CSV form, 1920x1080, a 400x300 window.
std::string captureCsv(const std::vector<Point2f>& centres) {
    // The column names are the ones the loader looks for. Centres are written with three decimals,
    // so what the tool reads is rounded to a thousandth of a pixel, the same way for every test
    // that uses the text.
    std::string csv = "centerPointX,centerPointY,cropWindowWidth,cropWindowHeight\n";
    for (const Point2f& c : centres) {
        char row[96];
        std::snprintf(row, sizeof row, "%.3f,%.3f,400,300\n", static_cast<double>(c.x), static_cast<double>(c.y));
        csv += row;
    }
    return csv;
}

// Tracker noise of up to AMPLITUDE px on each axis, the same on every run.
float noise(uint32_t& state, float amplitude) {
    // The state is taken by reference, so successive calls walk on through one sequence. Unsigned
    // overflow wraps by definition, which keeps that sequence equal on every platform.
    state = state * 1664525u + 1013904223u;
    // The shift leaves 24 bits, which a float holds exactly, and dividing by 2 to the 24th gives a
    // value from 0 up to but not including 1. Doubling and subtracting 1 maps it to -1 up to 1: a
    // shifted state of 8388608 gives 0.5 and so no offset at all.
    return (static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f) * amplitude;
}

// A subject standing with tracker noise, and one that stands, walks right at 6 px a frame and stands again.
std::string standingCsv() {
    uint32_t state = 7;
    std::vector<Point2f> centres;
    for (int i = 0; i < 120; ++i) {
        // Values in braces are evaluated from left to right, so x takes the first number and y the
        // next with any compiler. In a call with ordinary parentheses that order would be open,
        // and the capture could change with it.
        centres.push_back({960.0f + noise(state, 3.0f), 540.0f + noise(state, 2.0f)});
    }
    return captureCsv(centres);
}

std::string walkingCsv() {
    uint32_t state = 11;
    std::vector<Point2f> centres;
    float x = 500.0f;
    for (int i = 0; i < 150; ++i) {
        // The step is added before the point is stored, so frame 20 is the first that has moved,
        // at 506. Frames 20 to 129 make 110 steps of 6 px, which takes the subject from 500 to
        // 1160 before it stands again.
        x += i >= 20 && i < 130 ? 6.0f : 0.0f;
        centres.push_back({x + noise(state, 2.0f), 540.0f + noise(state, 2.0f)});
    }
    return captureCsv(centres);
}

// Binary mode keeps the line ends as written. The stream is a temporary that closes at the end of
// the statement, so the file is complete when the next statement reads it.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs the whole program, with its standard output and error kept.
class TuneTest : public ::testing::Test {
protected:
    // Runs before each test, with a fresh folder per test object, so files one test leaves behind
    // cannot reach another.
    void SetUp() override {
        standing_ = folder_.path() + "standing.csv";
        walking_ = folder_.path() + "walking.csv";
        writeFile(standing_, standingCsv());
        writeFile(walking_, walkingCsv());
    }

    // The order matters to the callers: index 0 is the standing capture, index 1 the walking one,
    // and a test that appends its own gets index 2. Figures and unserved captures are reported by
    // these positions.
    std::vector<TuneCapture> captures() const {
        std::vector<TuneCapture> out(2);
        out[0].stream = loadInput(standing_, Geometry{});
        out[0].label = "standing";
        out[0].still = true;
        out[1].stream = loadInput(walking_, Geometry{});
        out[1].label = "walking";
        out[1].still = false;
        return out;
    }

    TempFolder folder_;
    std::string standing_;
    std::string walking_;
};

// A grid small enough to try every tuning, with the keys' own start values in it.
TuneSpace smallSpace() {
    TuneSpace space = buildTuneSpace(0, false, RunTuning{});
    for (TuneDimension& d : space.dimensions) {
        // The start value is saved as text before the list is replaced, because startIndex points
        // into the old list and would name some other value in the new one.
        const std::string start = d.values[d.startIndex];
        const std::string name = d.key->name;
        if (name == "smoothBufferLen") {
            d.values = {"3", "4", "5", "6", "7", "8", "9"};
        } else if (name == "gaussianSigma") {
            d.values = {"1", "2", "3", "5", "8"};
        } else if (name == "staticThres") {
            d.values = {"1", "2", "3", "4", "5", "6", "8", "10", "12", "15", "20"};
        } else {
            // The remaining keys are pinned to their start value. They stay in the space, so
            // tunings keep their full length, but multiply the grid by one. The three lists above
            // give 7 x 5 x 11 = 385 tunings.
            d.values = {start};
        }
        // The start value is looked up again as text, so "5" would not match "5.0". If it is
        // missing, find returns the end, the index equals the list's size, and the check below
        // fails with the key's name.
        d.startIndex = static_cast<std::size_t>(std::find(d.values.begin(), d.values.end(), start) - d.values.begin());
        EXPECT_LT(d.startIndex, d.values.size()) << name;
    }
    return space;
}

TEST_F(TuneTest, SearchFindsTheBestTuningOfABruteForceLoopOverTheSameGrid) {
    const std::vector<TuneCapture> caps = captures();
    const TuneSpace space = smallSpace();
    TuneSettings settings;

    Trial best;
    bool first = true;
    // Holds one value index per dimension, in the order of space.dimensions. It is reused from
    // round to round, since the decoding below overwrites each entry.
    std::vector<std::size_t> tuning(space.dimensions.size(), 0);
    for (std::size_t n = 0; n < space.gridSize(); ++n) {
        std::size_t rest = n;
        // Reads n as a number whose digits have a different base per dimension, with the last
        // dimension changing fastest. For sizes 5 and 11, n = 13 gives 13 % 11 = 2 for the last
        // and 13 / 11 = 1 for the one before. Counting n up to gridSize() so meets each
        // combination exactly once.
        for (std::size_t d = space.dimensions.size(); d-- > 0;) {
            tuning[d] = rest % space.dimensions[d].values.size();
            rest /= space.dimensions[d].values.size();
        }
        Trial trial = evaluateTuning(caps, space, tuning, settings);
        // best holds no scored tuning on the first round, so the flag takes that trial without a
        // comparison. After that, trialBefore decides, the order by which this loop ranks its
        // candidates.
        if (first || trialBefore(trial, best)) {
            best = trial;
            first = false;
        }
    }
    // These two check the test's own data. If no tuning served both captures, or the starting one
    // won, a search that never moved from its start could pass the comparison below.
    ASSERT_EQ(best.score.failed, 0u) << "the pair must have a tuning that serves both";
    ASSERT_NE(best.tuning, space.startTuning()) << "the default tuning holds the walker's window: it must lose";

    for (const std::size_t threads : {1u, 4u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        settings.threads = threads;
        const TuneOutcome outcome = runTune(caps, space, settings);
        EXPECT_LT(outcome.trials.size(), space.gridSize()) << "a search, not the whole grid";
        // Tunings are compared by their description, so a mismatch prints the key values rather
        // than bare indices. Both thread counts must reach the brute-force winner, and with fewer
        // trials than the grid has tunings.
        EXPECT_EQ(describeTuning(space, outcome.trials[outcome.recommended].tuning),
                  describeTuning(space, best.tuning));
        EXPECT_EQ(outcome.trials[outcome.recommended].score.stillHeld, best.score.stillHeld);
        EXPECT_TRUE(outcome.unsatisfiable.empty());
    }
}

TEST_F(TuneTest, ACaptureThatNoTuningServesIsNamedAndTheOthersAreServed) {
    // The box jumps between two places 1000 px apart every frame: no window keeps it in its central half.
    std::vector<Point2f> jumps;
    for (int i = 0; i < 60; ++i) {
        // The window is 400 px wide, so its central half spans 200 px. Halfway between the two
        // places, at x = 900, the box is still 500 px off on either side.
        jumps.push_back({i % 2 == 0 ? 400.0f : 1400.0f, 540.0f});
    }
    std::vector<TuneCapture> caps = captures();
    caps.push_back(TuneCapture{parseInputText(captureCsv(jumps), "jumping.csv", Geometry{}), "jumping", false});
    TuneSettings settings;
    const TuneOutcome outcome = runTune(caps, smallSpace(), settings);
    // The unserved capture is named by its index in caps: 2, behind the two that captures()
    // returns.
    EXPECT_EQ(outcome.unsatisfiable, std::vector<std::size_t>{2});
    const Trial& pick = outcome.trials[outcome.recommended];
    // One failure is the least possible here. The pick must still meet the rule on the other two,
    // so a hopeless capture may not drag the choice away from what serves the rest.
    EXPECT_EQ(pick.score.failed, 1u);
    EXPECT_TRUE(satisfies(pick.figures[0], settings.rule));
    EXPECT_TRUE(satisfies(pick.figures[1], settings.rule));
    const std::string report = tuneReport(outcome, caps, settings.rule, "default");
    EXPECT_NE(report.find("not served: jumping: no tuning tried meets the rule on it"), std::string::npos) << report;
}

TEST_F(TuneTest, BudgetCapsTheTuningsTriedAndTheStartingTuningComesFirst) {
    const std::vector<TuneCapture> caps = captures();
    const TuneSpace space = smallSpace();
    TuneSettings settings;
    // Well below the 385 tunings of the small grid, so the search is stopped by the budget and not
    // by running out of tunings.
    settings.budget = 17;
    const TuneOutcome outcome = runTune(caps, space, settings);
    EXPECT_EQ(outcome.trials.size(), 17u);
    EXPECT_EQ(outcome.trials.front().tuning, space.startTuning());
    // A default-made directory iterator is the end marker, so the distance is the number of
    // entries in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.bare()), {}), 2)
        << "only the two captures: the search leaves no tuning file behind";
}

TEST_F(TuneTest, RecommendedFileLoadsThroughTheLibraryWithItsValues) {
    const std::string out = folder_.path() + "out";
    const ToolRun run = runReplayCaptured(
        {"--tune", "--input", standing_, "--input", walking_, "--still", standing_, "--out", out, "--budget", "300"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("recommended: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("decided by"), std::string::npos) << run.out;
    for (const char* name : {"pq_smooth.xml", "tune.csv", "front.svg", "report.html"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(out + "/" + name)) << name;
    }
    const std::string page = lunavel::testing::readWholeFile(out + "/report.html");
    for (const char* part : {"recommended: ", "Trade-off (front.svg)", "<svg", "Every tuning tried (tune.csv)"}) {
        EXPECT_NE(page.find(part), std::string::npos) << part;
    }

    // The file is first parsed directly, to learn which values were recommended. Those are then
    // looked for in what the library logs, so the test does not depend on which tuning wins.
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile((out + "/pq_smooth.xml").c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* root = doc.FirstChildElement("Smooth");
    ASSERT_NE(root, nullptr);
    int length = 0;
    double sigma = 0.0;
    float thres = 0.0f;
    // No --delay was given, so the length searched is the noDelay one. The Query calls return zero
    // on success; a missing text or one that is no number fails the assertion instead of leaving
    // the zeros set above.
    ASSERT_EQ(root->FirstChildElement("smoothBufferLen")->FirstChildElement("noDelay")->QueryIntText(&length), 0);
    ASSERT_EQ(root->FirstChildElement("gaussianSigma")->QueryDoubleText(&sigma), 0);
    ASSERT_EQ(root->FirstChildElement("staticThres")->QueryFloatText(&thres), 0);
    // Both searches must hit the same place, which means that the first "recommended: " is
    // directly followed by this length. The space after the number keeps a length of 5 from
    // matching 50.
    EXPECT_EQ(run.out.find("recommended: smoothBufferLen=" + std::to_string(length) + " "),
              run.out.find("recommended: "));

    // The capture has to be in place before createSmooth, since the line looked for is logged
    // while the engine is being made.
    lunavel::testing::LogCapture log;
    EngineOptions options;
    options.tuningPath = out + "/pq_smooth.xml";
    // A delay of zero, to match the noDelay length that was tuned.
    const AlgoInfo algo{0, 0, 0};
    ASSERT_NE(createSmooth(&algo, options), nullptr);
    char expected[160];
    // %f prints six decimals, as the log line does. distanceThres is written out as 100 because
    // the recommended file is expected to leave it there.
    std::snprintf(expected, sizeof expected,
                  "BufferLen_noDelay[%d], staticThres[%f], distanceThres[100.000000], sigma[%f]", length,
                  static_cast<double>(thres), sigma);
    bool seen = false;
    // The other values on the line are left open: a line counts once it holds both XMLConfig and
    // the expected stretch of text.
    for (const std::string& line : log.texts()) {
        seen = seen || (line.find("XMLConfig") != std::string::npos && line.find(expected) != std::string::npos);
    }
    EXPECT_TRUE(seen) << "no XMLConfig line with " << expected;
}

TEST_F(TuneTest, TuneCsvHasARowPerTuningAndFrontSvgIsWholeXml) {
    const std::string out = folder_.path() + "out";
    const ToolRun run =
        runReplayCaptured({"--tune", "--input", standing_, "--input", walking_, "--out", out, "--budget", "200"});
    ASSERT_EQ(run.status, 0) << run.err;

    tinyxml2::XMLDocument svg;
    // An XML parser refuses unclosed tags and raw ampersands that a browser might forgive inside a
    // page, so loading the file shows that it is well formed as a file of its own.
    ASSERT_EQ(svg.LoadFile((out + "/front.svg").c_str()), tinyxml2::XML_SUCCESS);
    EXPECT_NE(svg.FirstChildElement("svg"), nullptr);

    std::istringstream csv(lunavel::testing::readWholeFile(out + "/tune.csv"));
    std::string line;
    std::getline(csv, line);
    std::vector<std::string> header;
    std::istringstream fields(line);
    // A plain split at commas, which holds as long as no field is quoted. It also drops an empty
    // last field, so a row ending in a comma would come out one cell short and fail the size check
    // below.
    for (std::string field; std::getline(fields, field, ',');) {
        header.push_back(field);
    }
    // Returns the position of a named column, or header.size() if there is none. The result is an
    // index only when it is below that size, which is what the next two assertions establish.
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    ASSERT_LT(column("recommended"), header.size());
    ASSERT_LT(column("walking.insidePercent"), header.size());
    std::size_t rows = 0;
    std::size_t recommended = 0;
    while (std::getline(csv, line)) {
        std::vector<std::string> cells;
        std::istringstream cellStream(line);
        for (std::string cell; std::getline(cellStream, cell, ',');) {
            cells.push_back(cell);
        }
        ASSERT_EQ(cells.size(), header.size()) << line;
        // The starting tuning is the first one tried and so the first row; the mark must be there
        // and on no later row.
        EXPECT_EQ(cells[column("start")], rows == 0 ? "1" : "0");
        recommended += cells[column("recommended")] == "1" ? 1 : 0;
        ++rows;
    }
    // As many rows as the budget allows: each tuning tried is listed, not just the good ones, and
    // exactly one of them is marked as recommended.
    EXPECT_EQ(rows, 200u);
    EXPECT_EQ(recommended, 1u);
}

TEST_F(TuneTest, OneAndEightThreadsWriteTheSameFiles) {
    // Indexed by run, then by file, with the files in the order of the name list below.
    std::string texts[2][3];
    for (int run = 0; run < 2; ++run) {
        const std::string out = folder_.path() + "out" + std::to_string(run);
        const ToolRun r = runReplayCaptured(
            {"--tune", "--input", standing_, "--input", walking_, "--out", out, "--threads", run == 0 ? "1" : "8"});
        ASSERT_EQ(r.status, 0) << r.err;
        int f = 0;
        for (const char* name : {"pq_smooth.xml", "tune.csv", "front.svg"}) {
            texts[run][f++] = lunavel::testing::readWholeFile(out + "/" + name);
        }
    }
    for (int f = 0; f < 3; ++f) {
        // Two empty texts would be equal as well, so content is required first. The comparison is
        // wrapped in EXPECT_TRUE because EXPECT_EQ would print both files in full when they
        // differ.
        EXPECT_FALSE(texts[0][f].empty());
        EXPECT_TRUE(texts[0][f] == texts[1][f]) << "file " << f << " differs";
    }
}

TEST_F(TuneTest, BadInputsAreRefusedWithTheirCauseAndLeaveNoFinalFile) {
    // A plain file where the last case needs a parent folder: nothing can be created below it,
    // whatever the user's rights are.
    const std::string blocker = folder_.path() + "plain-file";
    writeFile(blocker, "not a folder\n");
    const std::string broken = folder_.path() + "broken.csv";
    // The second line has a letter in the width column, so the message must give the file and the
    // line, "broken.csv:2:".
    writeFile(broken, "centerPointX,centerPointY,cropWindowWidth,cropWindowHeight\n1,2,x,4\n");
    const std::string out = folder_.path() + "bad-out";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string cause;
        std::string folder;
    };
    // Status 2 stands for arguments that cannot be used, status 1 for files that cannot be read or
    // written. The budgets 0 and 1000001 lie below and above the range, and the delay of 101 is
    // one past its limit. The empty list leaves --tune without a capture.
    const std::vector<Case> cases = {
        {{"--input", folder_.path() + "missing.csv"}, 1, "missing.csv", out},
        {{"--input", broken}, 1, "broken.csv:2:", out},
        {{"--input", standing_, "--still", walking_}, 2, "--still " + walking_ + ": not one of the --input files", out},
        {{"--input", standing_, "--budget", "0"}, 2, "--budget must be from 1", out},
        {{"--input", standing_, "--budget", "1000001"}, 2, "--budget must be from 1", out},
        {{"--input", standing_, "--budget", "many"}, 2, "--budget wants a whole number", out},
        {{"--input", standing_, "--delay", "-1"}, 2, "--delay", out},
        {{"--input", standing_, "--delay", "101"}, 2, "--delay with --tune must be from 0 to 100", out},
        {{"--input", standing_, "--max-away", "-1"}, 2, "--max-away must be 0 or more", out},
        {{"--input", standing_, "--per-axis"}, 2, "one staticThres for both axes", out},
        {{}, 2, "--tune needs the captures", out},
        {{"--input", standing_}, 1, "plain-file", blocker + "/out"},
    };
    for (const Case& c : cases) {
        std::string line = "args:";
        for (const std::string& a : c.args) {
            line += " " + a;
        }
        SCOPED_TRACE(line);
        std::vector<std::string> args = c.args;
        // --tune goes in front and the folder at the end, so the case's own arguments stay
        // together in between, and the case without arguments still asks for a tuning run.
        args.insert(args.begin(), "--tune");
        args.insert(args.end(), {"--out", c.folder});
        const ToolRun run = runReplayCaptured(args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
        for (const char* name : {"pq_smooth.xml", "tune.csv", "front.svg"}) {
            // For the case below the plain file, exists() reports false and does not throw, since
            // a path through something that is no folder counts as not found.
            EXPECT_FALSE(std::filesystem::exists(c.folder + "/" + name)) << name;
        }
    }
    // Without --tune the option has no meaning, and a usage error is wanted rather than a plain
    // replay that ignores it.
    EXPECT_EQ(runReplayCaptured({"--still", standing_, "--input", standing_}).status, 2) << "--still without --tune";
}

TEST_F(TuneTest, AFolderThatTakesNoFileFailsBeforeTheSearch) {
    // A folder in place of the tuning file's name: the probe write fails at once, and nothing else is written.
    const std::string out = folder_.path() + "out";
    // Creates the output folder as well, on the way to the folder inside it. A directory standing
    // under the file's name blocks the write even for a superuser, whom permission bits would not
    // stop.
    std::filesystem::create_directories(out + "/pq_smooth.xml");
    const ToolRun run = runReplayCaptured({"--tune", "--input", standing_, "--out", out});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("pq_smooth.xml: is a directory"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out + "/tune.csv"));
    EXPECT_FALSE(std::filesystem::exists(out + "/front.svg"));
}

}  // namespace
}  // namespace lunavel::replay
