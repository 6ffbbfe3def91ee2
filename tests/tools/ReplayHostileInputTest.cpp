// What the replay tool does with inputs and folders a tuning engineer meets in a week of captures: endless,
// garbled, oversized or strange input gets a short message at its own line, strange results keep the summary
// true, and no output file is left half written or stale.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "Cli.h"
#include "ToolRun.h"
#include "read/Input.h"
#include "read/LineReader.h"
#include "read/LogRouter.h"
#include "read/Numbers.h"
#include "read/Scenario.h"
#include "run/Runner.h"
#include "run/Summary.h"
#include "run/Sweep.h"
#include "run/TuneObjective.h"
#include "support/Fixtures.h"
#include "write/ResultsCsv.h"
#include "write/SvgPlot.h"
#include "write/SweepOutputs.h"
#include "write/TextReport.h"

namespace lunavel::replay {
namespace {

namespace fs = std::filesystem;
using lunavel::testing::runReplay;

// Feeds the replay tool malformed, endless and extreme input and checks both its messages and what
// it leaves on disk. Parser tests take a valid log made by running the built-in scenario, damage
// one line and compare the start of the error, which carries line and column. Summary, plot and
// tuner tests skip the engine and build their call records by hand with resultAt and numbered.
// Output tests run the whole command line against scratch folders, some on a tiny or read-only
// tmpfs, and compare exit status, messages and file lists.
const char* const kHeader = "centerPointX,centerPointY,cropWindowWidth,cropWindowHeight\n";

// The first frames of the built-in scenario as the library logs them (threadtime), one line per entry.
std::vector<std::string> scenarioLogLines(std::size_t frames) {
    Stream stream = builtInScenario(Geometry{});
    // Cuts the scenario to its first events. The count must not exceed what the scenario has, or
    // resize would append default events.
    stream.events.resize(frames);
    LogRecorder recorder;
    {
        // The inner block limits the sink to this one run, and it is gone before the recorder's
        // lines are read.
        ScopedLogSink sink(&recorder);
        runStream(stream, RunConfig{});
    }
    std::vector<std::string> lines;
    int sequence = 0;
    for (const RecordedLine& line : recorder.lines()) {
        lines.push_back(threadtimeLine(line, sequence++));
    }
    return lines;
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// Index of the Nth (0-based) line that holds TEXT.
std::size_t nthLineWith(const std::vector<std::string>& lines, const std::string& text, int n) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The count goes down only on a line that holds the text, because && skips the decrement
        // otherwise. With n = 2 the third match is returned.
        if (lines[i].find(text) != std::string::npos && n-- == 0) {
            return i;
        }
    }
    ADD_FAILURE() << "no line " << n << " with " << text;
    // Still a usable index for a log that is not empty, so the caller can run on after the failure
    // has been recorded.
    return 0;
}

// Changes the first occurrence only, in its own copy of the line. A text that is not there fails
// the test, since the case would otherwise run on undamaged input; the line then comes back
// unchanged, because replace would throw on npos.
std::string replaced(std::string line, const std::string& from, const std::string& to) {
    const std::size_t at = line.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? line : line.replace(at, from.size(), to);
}

std::string errorOf(const std::string& text) {
    try {
        parseInputText(text, "in", Geometry{});
    } catch (const InputError& error) {
        return error.what();
    }
    // Returned when the text parses, so a case that should fail shows this in the comparison
    // instead of passing unnoticed.
    return "no error";
}

TEST(ReplayHostileInput, EveryMalformedLineIsReportedWhereItIs) {
    const std::vector<std::string> log = scenarioLogLines(8);
    const std::size_t third = nthLineWith(log, "frameIndex[", 2);
    // Messages count lines from 1, the vector from 0.
    const int thirdNo = static_cast<int>(third + 1);
    const std::size_t result = nthLineWith(log, "Final Output", 0);
    // Works on a fresh copy of the log each time, so every case has exactly one damaged line.
    auto withLine = [&](std::size_t index, const std::string& line) {
        std::vector<std::string> copy = log;
        copy[index] = line;
        return joinedLines(copy);
    };
    const std::string frame = log[third];
    const std::size_t message = frame.find("frameIndex[");
    // Offset of the first byte after the bracket. The expected message adds 1 because columns
    // count from 1.
    const std::size_t widthValue = frame.find("eisInputWidth[") + std::string("eisInputWidth[").size();
    // The record with its first field moved to the end.
    const std::string reordered = frame.substr(0, message) + frame.substr(frame.find("eisInfo.eisInputWidth[")) + ", " +
                                  frame.substr(message, frame.find(", eisInfo") - message);
    // With the "x" appended in its case the field has 500001 bytes, the size the message must
    // state while quoting only the beginning.
    const std::string longField(500'000, '7');

    struct Case {
        const char* what;
        std::string text;
        std::string error;  // the start of the message
    };
    // Where the expected text ends after the line number, only the place is checked. Columns
    // follow from the header text: "centerPointX," takes 13 bytes, so the empty name after it is
    // at column 14. The control byte case passes an explicit length of 3, because the NUL would
    // otherwise end the string early.
    const std::vector<Case> cases = {
        {"a garbled value in one record of many",
         withLine(third, replaced(frame, "eisInfo.eisInputWidth[1920]", "eisInfo.eisInputWidth[19#0]")),
         "in:" + std::to_string(thirdNo) + ":"},
        {"a garbled label", withLine(third, replaced(frame, "eisInputHeight", "eisInputHieght")),
         "in:" + std::to_string(thirdNo) + ":" + std::to_string(widthValue + 1) +
             ": expected a value followed by \"], eisInfo.eisInputHeight[\" for eisInfo.eisInputWidth"},
        {"fields in another order", withLine(third, reordered),
         "in:" + std::to_string(thirdNo) + ":" + std::to_string(message + 1) + ": expected \"frameIndex[\""},
        {"a record under a garbled function name",
         withLine(third, replaced(frame, "[checkSmoothInfo.", "[checkSmothInfo.")),
         "in:" + std::to_string(thirdNo) + ":"},
        {"a result line that is none of the function's messages",
         withLine(result, replaced(log[result], "Final Output", "Final Ouptut")),
         "in:" + std::to_string(result + 1) + ":"},
        {"a line longer than the limit", std::string(kHeader) + "1,2,3,4\n" + std::string(kLongestLine + 1, '1') + "\n",
         "in:3:" + std::to_string(kLongestLine + 1) + ": line longer than 1048576 bytes"},
        {"a huge field is quoted short", std::string(kHeader) + "1," + longField + "x,3,4\n",
         "in:2:3: cannot read \"7777777777777777777777777777777777777777...\" (500001 bytes) as a number"},
        {"NUL and control bytes escaped", std::string(kHeader) + "1," + std::string("2\0\x1b", 3) + ",3,4\n",
         "in:2:3: cannot read \"2\\x00\\x1b\" as a number for centerPointY"},
        {"a number beyond float range", std::string(kHeader) + "1e39,2,3,4\n",
         "in:2:1: \"1e39\" is out of range for centerPointX (a number)"},
        {"a log number beyond float range",
         withLine(third, replaced(frame, "trackingInfo.centerPoint.x[", "trackingInfo.centerPoint.x[1e39")),
         "in:" + std::to_string(thirdNo) + ":"},
        {"a header with an empty column name", "centerPointX,,centerPointY,cropWindowWidth,cropWindowHeight\n1,2,3,4\n",
         "in:1:14: empty column name in the header"},
        {"an empty file", "", "in: empty file"},
        {"only blank lines", "\n \r\n\t\n", "in: empty file (only blank lines)"},
        {"a header with a stray name", "frameIndex,centerPointX,centerPointY,cropWindowWidth,cropWindowHeight,x y\n",
         "in:1:71: unknown column \"x y\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = errorOf(c.text);
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error.substr(0, 300);
        // Keeps a message short even when the field it quotes is half a megabyte long.
        EXPECT_LT(error.size(), 400u);
        // A raw NUL would end the message early wherever it is handled as a C string.
        EXPECT_EQ(error.find('\0'), std::string::npos);
    }
    // And the log itself reads: the cases above fail for what was changed.
    EXPECT_EQ(parseInputText(joinedLines(log), "in", Geometry{}).frameCount(), 8u);
}

TEST(ReplayHostileInput, ADirectoryOrAMissingFileIsNamed) {
    const lunavel::testing::TempFolder folder;
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {folder.bare(), folder.bare() + ": is a directory"},
        {folder.path() + "missing.csv", folder.path() + "missing.csv: cannot open the file: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            loadInput(c.path, Geometry{});
            ADD_FAILURE() << "no error";
        } catch (const InputError& error) {
            // Compares the whole message, including the system's own reason for a file that is not
            // there.
            EXPECT_EQ(std::string(error.what()), c.error);
        }
    }
}

// Bytes without end: the reader must stop at its line limit rather than hold them.
class Endless : public std::streambuf {
public:
    explicit Endless(char fill) { std::fill(std::begin(block_), std::end(block_), fill); }

protected:
    // Called whenever the block is used up. It hands out the same block again and never reports
    // end of file. The conversion keeps a byte with a negative char value from being taken for the
    // end marker.
    int_type underflow() override {
        setg(block_, block_, block_ + sizeof block_);
        return traits_type::to_int_type(block_[0]);
    }

private:
    // At this size 256 refills reach the limit of 1048576 bytes, so the test stays quick and needs
    // little memory of its own.
    char block_[4096];
};

TEST(ReplayHostileInput, AnEndlessLineEndsAtTheLimit) {
    for (const char fill : {'\0', ','}) {
        SCOPED_TRACE(static_cast<int>(fill));
        // A stream does not own its buffer, so this object must outlive the source; being declared
        // first, it is destroyed last.
        Endless bytes(fill);
        auto in = std::make_unique<std::istream>(&bytes);
        FrameSource source(std::move(in), "endless", Geometry{});
        Event event;
        try {
            source.next(event);
            ADD_FAILURE() << "no error";
        } catch (const InputError& error) {
            EXPECT_EQ(error.line(), 1);
            EXPECT_EQ(error.message(), "line longer than 1048576 bytes (the longest line the tool reads)");
        }
    }
}

TEST(ReplayHostileInput, AFrameSourceHandsOutRecordsAsItReadsThem) {
    // A log whose last line is bad: every record before it comes out first, each with its result.
    std::vector<std::string> log = scenarioLogLines(6);
    // Frame indices start at 0, so the sixth frame's record carries 5. Its copy with an unreadable
    // index becomes the last line.
    log.push_back(replaced(log[nthLineWith(log, "frameIndex[", 5)], "frameIndex[5]", "frameIndex[x]"));
    FrameSource source(std::make_unique<std::istringstream>(joinedLines(log)), "in", Geometry{});
    Event event;
    std::size_t frames = 0;
    try {
        while (source.next(event)) {
            // The source also delivers events that are not frames; those are not counted.
            frames += event.kind == EventKind::Frame ? 1 : 0;
        }
        ADD_FAILURE() << "no error";
    } catch (const InputError& error) {
        EXPECT_EQ(error.line(), static_cast<int>(log.size()));
    }
    // The log holds six good frame records, and five of them are handed out before the error on
    // the last line is thrown.
    EXPECT_EQ(frames, 5u);
    EXPECT_EQ(source.format(), "log");
}

// Builds an accepted call with a valid result. The tracked point also serves as the point the
// result belongs to, so the distance in the summary is simply that from (x, y) to (trackedX,
// trackedY).
CallRecord resultAt(float x, float y, float trackedX, float trackedY, int32_t width, int32_t height) {
    CallRecord call;
    call.accepted = true;
    call.run = 1;
    call.tracked = Point2f{trackedX, trackedY};
    call.resultTracked = call.tracked;
    call.output.isResultValid = true;
    call.output.cropCenter = Point2f{x, y};
    call.output.cropWindowWidth = width;
    call.output.cropWindowHeight = height;
    return call;
}

// Numbers the calls by position and makes each one the source of its own result, as in a run
// without delay.
RunResult numbered(std::vector<CallRecord> calls) {
    RunResult run;
    run.calls = std::move(calls);
    for (std::size_t i = 0; i < run.calls.size(); ++i) {
        run.calls[i].frameIndex = static_cast<int64_t>(i);
        run.calls[i].output.frameIndex = static_cast<int64_t>(i);
        run.calls[i].resultCall = i;
    }
    return run;
}

TEST(ReplayHostileInput, ResultsWithoutAFiniteCentreAreCountedAndLeftOut) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A walk with jitter, interrupted by results the engine returned for non-finite input.
    const RunResult run = numbered({
        resultAt(100, 100, 100, 100, 40, 20),
        resultAt(102, 100, 104, 100, 40, 20),
        resultAt(inf, 100, inf, 100, 40, 20),
        resultAt(inf, 100, inf, 100, 40, 20),
        resultAt(nan, nan, nan, nan, 40, 20),
        resultAt(106, 100, 106, 100, 40, 20),
        resultAt(108, 100, 111, 100, 40, 20),
        resultAt(110, 100, 108, 100, 40, 20),
    });
    const Summary s = summarize(run);
    EXPECT_EQ(s.results, 8u);
    // Two results with an infinite centre and one with NaN. They still count among the eight
    // results.
    EXPECT_EQ(s.nonFinite, 3u);
    EXPECT_EQ(s.held, 0u);           // two infinite centres in a row are no hold
    EXPECT_EQ(s.jitterSamples, 1u);  // only 106, 108, 110 are three finite results in a row
    // One infinite or NaN centre let into the sums would make these figures non-finite too.
    EXPECT_TRUE(std::isfinite(s.trackedJitter));
    EXPECT_TRUE(std::isfinite(s.meanDistance));
    // The finite results lie 0, 2, 0, 3 and 2 px from their tracked points.
    EXPECT_DOUBLE_EQ(s.maxDistance, 3.0);
    const std::string report = formatReport(Stream{}, run, s, std::nullopt);
    // Searches the entire report, so neither text may appear in any figure or label.
    EXPECT_EQ(report.find("inf"), std::string::npos) << report;
    EXPECT_EQ(report.find("nan"), std::string::npos) << report;
    EXPECT_NE(report.find("results not finite        3"), std::string::npos) << report;
}

TEST(ReplayHostileInput, NoWarningAboutAWindowWithoutSize) {
    // A zero width, a zero height and both negative: each leaves no area that a subject could walk
    // out of.
    for (const auto& [width, height] : {std::pair<int32_t, int32_t>{0, 20}, {40, 0}, {-40, -20}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const RunResult run =
            numbered({resultAt(100, 100, 100, 100, width, height), resultAt(100, 100, 300, 100, width, height),
                      resultAt(100, 100, 500, 100, width, height)});
        const Summary s = summarize(run);
        // The centre stays at 100 while the subject jumps to 300 and 500, which is one hold. It
        // must be found first, or the check that it did not walk away would mean nothing.
        ASSERT_EQ(s.holds.size(), 1u);
        EXPECT_FALSE(s.holds[0].walkedAway);
        EXPECT_EQ(formatReport(Stream{}, run, s, std::nullopt).find("WARNING"), std::string::npos);
    }
}

TEST(ReplayHostileInput, TheTunerAndTheSummaryAgreeOnHoldsWhileTheSubjectWalksOff) {
    // Six held results while the subject walks off to the right: out of the central half of a 40 x 20 crop from
    // the second on, and never out of a crop without size.
    struct Case {
        int32_t width;
        int32_t height;
        bool walkedAway;
        std::size_t inside;
        std::size_t awayHold;
    };
    // The subject moves 8 px per result and the central half of a 40 px crop reaches 10 px to each
    // side. Offsets 0 and 8 are inside, 16 to 48 outside, so 2 results are inside and the last 5
    // form the away hold. Without size all 7 count as inside.
    for (const Case& c : {Case{0, 0, false, 7, 0}, Case{40, 20, true, 2, 5}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<CallRecord> calls;
        for (int i = 0; i < 7; ++i) {
            calls.push_back(resultAt(100, 100, 100.0f + 8.0f * static_cast<float>(i), 100, c.width, c.height));
        }
        const RunResult run = numbered(calls);
        const Summary s = summarize(run);
        ASSERT_EQ(s.holds.size(), 1u);
        // Seven results at the same centre make six held ones, since the first has none before it
        // to repeat.
        EXPECT_EQ(s.holds[0].length, 6u);
        EXPECT_EQ(s.holds[0].walkedAway, c.walkedAway);
        EXPECT_EQ(formatReport(Stream{}, run, s, std::nullopt).find("WARNING") != std::string::npos, c.walkedAway);
        const CaptureFigures f = captureFigures(run);
        EXPECT_EQ(f.held, 6u);
        EXPECT_EQ(f.inside, c.inside);
        EXPECT_EQ(f.longestAwayHold, c.awayHold);
        // Ties the two calculations together: the tuner reports an away hold exactly when the
        // summary marks the hold as walked away.
        EXPECT_EQ(f.longestAwayHold > 0, s.holds[0].walkedAway);
    }
}

TEST(ReplayHostileInput, APlotOfAMillionCallsStaysSmall) {
    // Alternating holds and lost frames over a million calls: the worst case for shading and marks.
    RunResult run;
    run.calls.resize(1'000'000);
    for (std::size_t i = 0; i < run.calls.size(); ++i) {
        const bool lost = i % 97 == 0;
        // The centre moves every third call, so holds are short and very many.
        const float x = static_cast<float>(500 + (i / 3) % 50);
        run.calls[i] = lost ? CallRecord{} : resultAt(x, 300, x + static_cast<float>(i % 7), 300, 400, 200);
        // Set after the assignment above, which replaces the whole record. The same goes for run,
        // where resultAt has put 1.
        run.calls[i].ret = lost ? -1 : 0;
        // The run number goes up at every lost frame: calls 0 to 96 are run 0, and call 97 is lost
        // and opens run 1.
        run.calls[i].run = static_cast<int>(i / 97);
        run.calls[i].frameIndex = static_cast<int64_t>(i);
        run.calls[i].resultCall = i;
    }
    const Summary summary = summarize(run);
    // Makes sure the input is still as dense as intended; with few holds the size limit below
    // would be easy to meet.
    ASSERT_GT(summary.holds.size(), 100'000u);
    const std::string svg = plotSvg(Stream{}, run, summary);
    // Less than four bytes per call, which a plot with a mark of its own for each call could not
    // keep to.
    EXPECT_LT(svg.size(), 4'000'000u);
    tinyxml2::XMLDocument doc;
    EXPECT_EQ(doc.Parse(svg.c_str(), svg.size()), tinyxml2::XML_SUCCESS);
}

TEST(ReplayHostileInput, AnEngineTooLargeIsRefusedByName) {
    const lunavel::testing::TempFolder folder;
    const std::string tuning = folder.path() + "big.xml";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // fromFile reads it.
    std::ofstream(tuning) << "<Smooth><smoothBufferLen><delay>100000000</delay><noDelay>100000000</noDelay>"
                             "</smoothBufferLen></Smooth>";
    Stream stream = builtInScenario(Geometry{});
    stream.events.resize(3);
    // The last delay is the largest whose buffer still fits an int32_t: 2 x 1073741823 + 1 =
    // 2147483647. One more would give 2147483649, beyond that type.
    const struct {
        const char* what;
        std::string tuning;
        int32_t delay;
        std::string error;
    } cases[] = {
        {"tuned buffer", tuning, 0,
         "smoothBufferLen in " + tuning +
             " gives the engine for delayNum 0 a buffer of 100000000 frames, which "
             "would need about"},
        {"delay refused by the library", "", 1 << 30,
         "no engine can be built for delayNum 1073741824: the library refuses it"},
        {"delay too large to serve", "", (1 << 30) - 1,
         "delayNum 1073741823 gives the engine (2 x delayNum + 1 frames) a buffer of 2147483647 frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunConfig config;
        config.tuning = RunTuning::fromFile(c.tuning);
        config.delay = c.delay;
        try {
            runStream(stream, config);
            ADD_FAILURE() << "no error";
        } catch (const RunError& error) {
            // Only the beginning is compared, so the memory estimate after "would need about" is
            // left open.
            EXPECT_EQ(std::string(error.what()).substr(0, c.error.size()), c.error) << error.what();
        }
    }
}

// Lists regular files with paths relative to the folder. Directories are left out, so an empty one
// that stays behind does not show.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            names.push_back(fs::relative(entry.path(), folder).string());
        }
    }
    // Directory iteration has no defined order, and callers compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// A tmpfs over a fresh folder for the case's lifetime; mounted() is false where the test may not mount.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, const char* options) : folder_(folder) {
        // Mounting needs privileges that a test run often lacks, so failure is remembered here and
        // the caller decides to skip.
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0;
    }
    // Unmounts only what was mounted. Tests declare the disk after their scratch folder, so it is
    // destroyed first and the folder can then be removed.
    ~SmallDisk() {
        if (mounted_) {
            ::umount(folder_.c_str());
        }
    }
    bool mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

TEST(ReplayOutputFolder, AFullDiskLeavesNoHalfWrittenFile) {
    const lunavel::testing::TempFolder scratch;
    const std::string reference = scratch.path() + "reference";
    // The same command on an ordinary disk supplies the complete files to compare with.
    ASSERT_EQ(runReplay({"--out", reference}), 0);
    const std::string full = scratch.path() + "full";
    fs::create_directories(full);
    // Room for results.csv of the scenario (17 kB), not for plot.svg as well.
    const SmallDisk disk(full, "size=64k");
    if (!disk.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    ::testing::internal::CaptureStderr();
    // Status 1 stands for a run that failed, unlike the 2 that the sweep cap test expects for
    // refused arguments.
    EXPECT_EQ(runReplay({"--out", full}), 1);
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("plot.svg: No space left on device"), std::string::npos) << error;
    // Whatever files remain must equal the reference byte for byte. A missing file is accepted, a
    // shortened one is not.
    for (const std::string& name : filesIn(full)) {
        SCOPED_TRACE(name);
        EXPECT_EQ(lunavel::testing::readWholeFile(full + "/" + name),
                  lunavel::testing::readWholeFile(reference + "/" + name));
    }
}

TEST(ReplayOutputFolder, ASweepTableOnAFullDiskEndsAtItsLastWholeRow) {
    const lunavel::testing::TempFolder scratch;
    const std::string full = scratch.path() + "full";
    fs::create_directories(full);
    const SmallDisk disk(full, "size=4k");  // one page: some fifteen rows of the table
    if (!disk.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    std::string delays = "delay=0";
    // Delays 0 to 40 make 41 rows, or 42 lines with the header.
    for (int d = 1; d <= 40; ++d) {
        delays += "," + std::to_string(d);
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runReplay({"--out", full, "--sweep", delays}), 1);
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("sweep.csv: No space left on device (it holds every row finished before)"), std::string::npos)
        << error;
    const std::string table = lunavel::testing::readWholeFile(full + "/sweep.csv");
    // Needed before back(), which is undefined on an empty string.
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.back(), '\n');
    std::istringstream rows(table);
    std::string row;
    int number = 0;
    while (std::getline(rows, row)) {
        SCOPED_TRACE(row);
        // A whole row has 23 columns, hence 22 commas; a row cut off in the middle would have
        // fewer.
        EXPECT_EQ(std::count(row.begin(), row.end(), ','), 22);
        if (number > 0) {
            EXPECT_NE(row.find("," + std::to_string(number - 1) + ",,"), std::string::npos);  // delay, no tuning file
        }
        ++number;
    }
    EXPECT_GT(number, 2);
    // A count of 42 would mean that the table fitted, and the disk was never full.
    EXPECT_LT(number, 42);
}

TEST(ReplayOutputFolder, ARerunLeavesNothingOfAnEarlierRun) {
    const lunavel::testing::TempFolder scratch;
    const std::string out = scratch.path() + "out";
    fs::create_directories(out);
    // A file the tool did not write; it must still be there after every run below.
    std::ofstream(out + "/notes.txt") << "mine";
    // Fills the folder with the outputs of a single run and its dump, so that the sweep after it
    // has something to clear away.
    ASSERT_EQ(runReplay({"--out", out, "--dump"}), 0);
    // Ten runs but five tuning files: the delay is no part of a tuning, so both delays share the
    // file of their sigma.
    ASSERT_EQ(runReplay({"--out", out, "--sweep", "gaussianSigma=1,2,3,4,5", "delay=0,1"}), 0);
    EXPECT_EQ(filesIn(out),
              (std::vector<std::string>{"notes.txt", "report.html", "sweep-tuning/tuning-001.xml",
                                        "sweep-tuning/tuning-002.xml", "sweep-tuning/tuning-003.xml",
                                        "sweep-tuning/tuning-004.xml", "sweep-tuning/tuning-005.xml", "sweep.csv"}));
    // Fewer tunings than before, so the files numbered 003 to 005 must go.
    ASSERT_EQ(runReplay({"--out", out, "--sweep", "staticThres=1,2"}), 0);
    EXPECT_EQ(filesIn(out), (std::vector<std::string>{"notes.txt", "report.html", "sweep-tuning/tuning-001.xml",
                                                      "sweep-tuning/tuning-002.xml", "sweep.csv"}));
    // A row replayed alone into the same folder keeps the tuning file it reads.
    const std::string row = out + "/sweep-tuning/tuning-002.xml";
    // Read before the run that uses it, to prove afterwards that the content did not change.
    const std::string tuning = lunavel::testing::readWholeFile(row);
    ASSERT_EQ(runReplay({"--out", out, "--tuning", row}), 0);
    EXPECT_EQ(filesIn(out), (std::vector<std::string>{"notes.txt", "plot.svg", "report.html", "results.csv",
                                                      "sweep-tuning/tuning-002.xml"}));
    EXPECT_EQ(lunavel::testing::readWholeFile(row), tuning);
    // With the delay as the only axis there is no tuning to write, so even the file kept before
    // disappears.
    ASSERT_EQ(runReplay({"--out", out, "--sweep", "delay=0,1,2"}), 0);
    EXPECT_EQ(filesIn(out), (std::vector<std::string>{"notes.txt", "report.html", "sweep.csv"}));
    const std::string table = lunavel::testing::readWholeFile(out + "/sweep.csv");
    // The header and one row for each of the three delays.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 4);
}

TEST(ReplayOutputFolder, ADumpThatCannotCreateItsFilesSaysSo) {
    const lunavel::testing::TempFolder scratch;
    const std::string out = scratch.path() + "readonly";
    fs::create_directories(out);
    const SmallDisk disk(out, "size=64k,mode=0555");
    // Permission bits do not stop a privileged user, and mounting usually takes one, so the disk
    // is also remounted read-only. The remount is tried only if the first mount worked.
    if (!disk.mounted() || ::mount("tmpfs", out.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        GTEST_SKIP() << "no read-only tmpfs can be mounted here";
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runReplay({"--out", out, "--dump"}), 1);
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("--dump: the engine's recorder could not create"), std::string::npos) << error;
    EXPECT_NE(error.find("Read-only file system"), std::string::npos) << error;
}

TEST(ReplaySweepScale, ACapRefusesLargeGridsBeforeAnyWork) {
    const lunavel::testing::TempFolder scratch;
    const std::string out = scratch.path() + "out";
    std::string many = "gaussianSigma=1";
    // Gives 101 sigma values, which with the 100 thresholds of the first case make 10100 runs.
    for (int i = 2; i <= 101; ++i) {
        many += "," + std::to_string(i);
    }
    // The second case asks for 3 x 2 = 6 runs where 5 are allowed; the third gives a limit that
    // permits no run at all.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"--sweep", many,
          "staticThres=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,"
          "29,30,31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,"
          "58,59,60,61,62,63,64,65,66,67,68,69,70,71,72,73,74,75,76,77,78,79,80,81,82,83,84,85,86,"
          "87,88,89,90,91,92,93,94,95,96,97,98,99,100"},
         2},
        {{"--sweep", "gaussianSigma=1,2,3", "delay=0,1", "--max-runs", "5"}, 2},
        {{"--max-runs", "0"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--out", out});
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(runReplay(args), c.status);
        ::testing::internal::GetCapturedStderr();
        // The output folder does not even exist, so the refusal came before anything was written.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(ReplaySweepScale, RowsComeInOrderAsTheyFinishWithATuningFilePerTuning) {
    Stream input = builtInScenario(Geometry{});
    input.events.resize(30);
    const std::vector<SweepAxis> axes = parseSweep({"staticThres=5,10,15", "delay=0,1,2", "gaussianSigma=3,4"});
    EXPECT_EQ(combinationCount(axes), 18u);
    // The last axis changes fastest. With 3 x 2 = 6 combinations per threshold, 7 = 1 x 6 + 0 x 2
    // + 1 picks the second threshold, the first delay and the second sigma.
    EXPECT_EQ(combinationAt(axes, 7), (std::vector<std::string>{"10", "0", "4"}));
    // Counted without being made, and saturating: nine axes of 256 values are more than 2^64 combinations.
    EXPECT_EQ(combinationCount(std::vector<SweepAxis>(9, SweepAxis{"delay", std::vector<std::string>(256, "0")})),
              UINT64_MAX);
    const lunavel::testing::TempFolder folder;
    std::vector<std::string> seen;
    // The same capture is given twice, so the 18 combinations come out twice, one capture after
    // the other.
    runSweep({input, input}, axes, RunConfig{}, sweepTuningFiles(folder.path()), false, [&](const SweepRow& row) {
        seen.push_back(exactFloat(row.engine.tuning.staticThres) + "/" + std::to_string(row.engine.algoInfo.delayNum) +
                       "/" + std::to_string(static_cast<int>(row.engine.tuning.sigma)) + " " +
                       fs::path(row.tuningFile).filename().string());
    });
    // Checked first because the loop below runs over what was seen and would pass on an empty
    // list.
    ASSERT_EQ(seen.size(), 36u);
    for (std::size_t task = 0; task < seen.size(); ++task) {
        SCOPED_TRACE(task);
        const std::vector<std::string> values = combinationAt(axes, task % 18);
        // Number of the tuning without the delay: the threshold's index times 2, plus the sigma's
        // index. Task 25 is combination 7, so 7 / 6 = 1 and 25 % 2 = 1 give 3, and the file is
        // tuning-004.xml.
        const std::size_t tuning = (task % 18) / 6 * 2 + (task % 2);
        EXPECT_EQ(seen[task],
                  values[0] + "/" + values[1] + "/" + values[2] + " tuning-00" + std::to_string(tuning + 1) + ".xml");
    }
    // Three thresholds times two sigmas. Neither the delays nor the second capture add files.
    EXPECT_EQ(filesIn(folder.bare()).size(), 6u);
}

}  // namespace
}  // namespace lunavel::replay
