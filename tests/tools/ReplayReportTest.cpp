// report.html: written on every run, self-contained, with the figures, the plot and the sweep table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cli.h"
#include "ToolRun.h"
#include "read/Scenario.h"
#include "run/Runner.h"
#include "run/Summary.h"
#include "support/Fixtures.h"
#include "write/Report.h"

namespace lunavel::replay {
namespace {

using lunavel::testing::readWholeFile;
using lunavel::testing::runReplayCaptured;
using lunavel::testing::TempFolder;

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
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("scenario"), std::string::npos);
    EXPECT_NE(page.find("built-in defaults"), std::string::npos);
    EXPECT_NE(page.find("jitter reduction"), std::string::npos);
    EXPECT_EQ(count(page, "<svg"), 1u);
    EXPECT_EQ(page.find("<?xml"), std::string::npos);
    EXPECT_EQ(page.find("<video"), std::string::npos);
    // Opens from disk without a network: nothing is fetched.
    EXPECT_EQ(page.find("http://"), page.find("http://www.w3.org/2000/svg"));
    EXPECT_EQ(page.find("https://"), std::string::npos);
    EXPECT_EQ(page.find(" src=\""), std::string::npos);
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
    const std::string table = page.substr(start, page.find("</table>", start) - start);
    EXPECT_EQ(count(table, "<tr>"), 7u);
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
    input.runs.push_back(ReportRun{"this run", "", &run, &summary});
    const std::string page = reportHtml(input);
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;more&quot;"), std::string::npos);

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
