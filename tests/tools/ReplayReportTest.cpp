// report.html: written on every run, self-contained, with the figures, the plot and the sweep table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Cli.h"
#include "ToolRun.h"
#include "engine/Tuning.h"
#include "read/Scenario.h"
#include "run/Runner.h"
#include "run/Summary.h"
#include "support/Fixtures.h"
#include "write/PageCapture.h"
#include "write/Report.h"

namespace lunavel::replay {
namespace {

using lunavel::testing::readWholeFile;
using lunavel::testing::runReplayCaptured;
using lunavel::testing::TempFolder;

// The search resumes one character past each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The tags and attributes searched for below cannot overlap themselves, so for
// them the result is the plain number of occurrences.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(Report, ARunWithoutVideoHasItsInputTuningFiguresAndPlotAndNothingFromOutside) {
    TempFolder out;
    ASSERT_EQ(runReplayCaptured({"--out", out.bare()}).status, 0);
    const std::string page = readWholeFile(out.path() + "report.html");
    // rfind with a start position of 0 can match nowhere but at the front, which makes this a
    // starts-with test: text or blank lines ahead of the doctype would fail it.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("scenario"), std::string::npos);
    EXPECT_NE(page.find("built-in defaults"), std::string::npos);
    EXPECT_NE(page.find("jitter reduction"), std::string::npos);
    // The plot has to stand inside the HTML itself: one svg element, and no XML declaration, which
    // belongs at the head of a standalone SVG file and has no place in the middle of a page.
    EXPECT_EQ(count(page, "<svg"), 1u);
    EXPECT_EQ(page.find("<?xml"), std::string::npos);
    EXPECT_EQ(page.find("<video"), std::string::npos);
    // Opens from disk without a network: nothing is fetched.
    EXPECT_EQ(page.find("http://"), page.find("http://www.w3.org/2000/svg"));
    EXPECT_EQ(page.find("https://"), std::string::npos);
    EXPECT_EQ(page.find(" src=\""), std::string::npos);
}

TEST(Report, AReplaysPageCarriesTheLiveTunerWithEveryKeyOrSaysItIsNotBuiltIn) {
    TempFolder out;
    ASSERT_EQ(runReplayCaptured({"--out", out.bare(), "--delay", "2"}).status, 0);
    const std::string page = readWholeFile(out.path() + "report.html");
    // A build without the live tuner must say so in the page and leave its data block out. The
    // checks after this branch need that block, hence the early return.
    if (!liveTunerBuiltIn()) {
        EXPECT_NE(page.find("live tuner is not built in"), std::string::npos);
        EXPECT_EQ(page.find("id=\"tuner-data\""), std::string::npos);
        return;
    }
    for (const char* part : {"id=\"tuner-data\"", "id=\"tuner-capture\"", "id=\"tuner-engine\""}) {
        EXPECT_EQ(count(page, part), 1u) << part;
    }
    // The slice runs from the id attribute to the next closing script tag. A key named elsewhere
    // in the page, in a table for instance, therefore cannot satisfy the searches below.
    const std::size_t data = page.find("id=\"tuner-data\"");
    const std::string json = page.substr(data, page.find("</script>", data) - data);
    // The expected keys come from tuningKeySpecs(), so a key added there is checked here without
    // an edit. The quotes and the colon are part of the search text, so a key whose name merely
    // begins another key's name is not taken for it.
    for (const TuningKeySpec& key : tuningKeySpecs()) {
        EXPECT_NE(json.find("\"" + std::string(key.name) + "\":"), std::string::npos) << key.name;
    }
    // --delay 2 selects the delayed length (5 frames); the other is left to its default.
    EXPECT_NE(json.find("\"smoothBufferLen.delay\":5"), std::string::npos) << json;
    EXPECT_NE(json.find("\"smoothBufferLen.noDelay\":null"), std::string::npos) << json;
    EXPECT_NE(json.find("\"delayGiven\":true"), std::string::npos);
    EXPECT_NE(json.find("\"arguments\":[]"), std::string::npos) << "--out and --delay are the page's own";
}

TEST(Report, TheCaptureForThePageReadsBackEventForEventAndDamageIsSeen) {
    Stream stream = builtInScenario(Geometry{});
    // The insertions run in this order because their positions depend on it: index 7 is counted
    // with the Reset at index 3 already in place. Index 9 below then falls on what was the
    // scenario's own event 7.
    stream.events.insert(stream.events.begin() + 3, Event{EventKind::Reset, {}, std::nullopt, std::nullopt, false, 0});
    stream.events.insert(stream.events.begin() + 7,
                         Event{EventKind::NewEngine, {}, AlgoInfo{2, 1, 1}, std::nullopt, false, 0});
    stream.events[9].frame.frameIndex = -40;  // a jump the packing does not predict
    CaptureWriter writer;
    for (const Event& event : stream.events) {
        writer.add(event);
    }
    const std::string bytes = writer.bytes();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    CaptureReader reader(data, bytes.size());
    Event event;
    std::size_t read = 0;
    while (reader.next(event)) {
        // The counter moves on before the checks, so the "event N" in a failure message counts
        // from one.
        const Event& want = stream.events[read++];
        ASSERT_EQ(event.kind, want.kind) << "event " << read;
        EXPECT_EQ(event.algoInfo.has_value(), want.algoInfo.has_value());
        if (want.algoInfo) {
            EXPECT_EQ(event.algoInfo->delayNum, 2);
            EXPECT_EQ(event.algoInfo->streamType, 1);
        }
        // The whole object is compared byte for byte. A field added to SmoothInfo later is covered
        // at once, and floats have to come back bit for bit, not just close.
        EXPECT_EQ(std::memcmp(&event.frame, &want.frame, sizeof(SmoothInfo)), 0) << "event " << read;
    }
    // next() returns false both at the end and on damage, so the loop's end alone proves nothing.
    // The flag tells the two apart, and the count shows that no event was dropped.
    EXPECT_FALSE(reader.damaged());
    EXPECT_EQ(read, stream.events.size());

    // The damaged copies differ from the good capture in one respect each. The unknown event
    // overwrites the byte at offset 12 in place, so the length stays right and the value alone is
    // wrong. Empty input counts as damage too, not as a capture without events.
    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"cut short", bytes.substr(0, bytes.size() - 3)},
        {"bytes after the last event", bytes + "x"},
        {"another magic", "X" + bytes.substr(1)},
        {"an unknown event", bytes.substr(0, 12) + "\x09" + bytes.substr(13)},
        {"empty", ""},
    };
    for (const auto& c : damaged) {
        CaptureReader broken(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        // The reader is drained before it is asked, because a fault near the end, such as the
        // extra byte, need not show until the reader gets there.
        while (broken.next(event)) {
        }
        EXPECT_TRUE(broken.damaged()) << c.name;
    }
}

TEST(Report, ASweepShowsEveryRowOfItsTable) {
    TempFolder out;
    ASSERT_EQ(runReplayCaptured({"--out", out.bare(), "--sweep", "gaussianSigma=2,5,8", "staticThres=10,20"}).status,
              0);
    const std::string page = readWholeFile(out.path() + "report.html");
    const std::string csv = readWholeFile(out.path() + "sweep.csv");
    EXPECT_EQ(count(page, "<table class=\"sweep\">"), 1u);
    // One header row and six combinations.
    const std::size_t start = page.find("<table class=\"sweep\">");
    // Rows are counted within the sweep table alone, since the page may hold other tables. Three
    // sigmas times two thresholds give six rows, and the header makes seven.
    const std::string table = page.substr(start, page.find("</table>", start) - start);
    EXPECT_EQ(count(table, "<tr>"), 7u);
    // Counting line ends gives seven only if the last row is ended by one as well and no blank or
    // remark line is written around the table.
    EXPECT_EQ(count(csv, "\n"), 7u);
    EXPECT_NE(table.find("<th>gaussianSigma</th>"), std::string::npos);
}

TEST(Report, TextFromTheInputIsEscapedAndQuotedCsvFieldsReadBack) {
    const Stream stream = builtInScenario(Geometry{});
    RunConfig config;
    const RunResult run = runStream(stream, config);
    const Summary summary = summarize(run);
    ReportInput input;
    input.inputRows = {{"input", "<script>alert(1)</script> & \"more\""}};
    // ReportRun is given the addresses of run and summary, so both must stay alive until
    // reportHtml has returned.
    input.runs.push_back(ReportRun{"this run", "", &run, &summary});
    const std::string page = reportHtml(input);
    // The search includes the word alert because the page may carry scripts of its own. The exact
    // text expected next also rules out escaping twice, which would turn &lt; into &amp;lt;.
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;more&quot;"), std::string::npos);

    // The pairs fix the edge cases of the field splitter: a comma inside quotes does not split, a
    // doubled quote stands for one, a trailing comma opens a last empty field, and an empty line
    // is one empty field rather than none.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"a,b,c", {"a", "b", "c"}},
        {"\"x,y\",2", {"x,y", "2"}},
        {"\"say \"\"hi\"\"\",", {"say \"hi\"", ""}},
        {"", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(csvFields(c.first), c.second);
    }
}

}  // namespace
}  // namespace lunavel::replay
