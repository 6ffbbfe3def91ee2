// The source line in each log line is the first line of the statement that writes it, whatever the compiler:
// the suite also runs built with clang (scripts/stages/15-clang.sh), where a log call written over several
// lines once reported its last line.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SmoothAlgo.h"
#include "diagnostics/PrintLog.h"
#include "engine/Smooth.h"
#include "filters/MotionFilter.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"

namespace {

using lunavel::EngineOptions;
using lunavel::MotionFilter;
using lunavel::Smooth;
using lunavel::testing::functionOf;
using lunavel::testing::LogCapture;
using lunavel::testing::makeFrame;
using lunavel::testing::TempFile;
using lunavel::testing::withGeometry;

// The prefix has the form "[name.line] ", so the first dot ends the function name and std::stoi
// stops at the padding or bracket after the digits: "[reset.42  ] Lunavel LOG: ..." gives 42. Text
// without a dot gives -1, which can't be a line number. A dot with no number after it makes
// std::stoi throw.
int lineNumberOf(const std::string& text) {
    const std::size_t dot = text.find('.');
    return dot == std::string::npos ? -1 : std::stoi(text.substr(dot + 1));
}

std::vector<std::string> sourceLines(const std::string& file) {
    std::ifstream in(std::string(LUNAVEL_SOURCE_ROOT) + "/" + file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Every line the library can write, through the shipped object and through an engine with a tuning file.
std::vector<std::string> everyKindOfLine() {
    // The capture comes before the first call so that the lines for the null arguments are
    // collected too. Return values are ignored throughout, since only the written lines matter
    // here.
    LogCapture capture;
    const AlgoInfo algo{2, 0, 0};
    createSmoothAlgo(nullptr, &algo);
    getSmoothCropWindow(nullptr, nullptr, nullptr);
    SmoothHandle handle;
    createSmoothAlgo(&handle, &algo);
    SmoothOutput output{};
    for (int64_t i = 0; i < 6; ++i) {
        const SmoothInfo frame = makeFrame(i, 900.0f + 10.0f * static_cast<float>(i), 500.0f);
        getSmoothCropWindow(&handle, &frame, &output);
    }
    // The first size, 1920x1080, is larger than the 1280x720 after it, which brings out the error
    // line about the EIS input being smaller than the tracking input.
    const SmoothInfo refused = withGeometry(makeFrame(6, 900.0f, 500.0f), 1920, 1080, 1280, 720, 1280, 720);
    getSmoothCropWindow(&handle, &refused, &output);
    // A centre of (0, 0) stands for a frame without subject.
    const SmoothInfo lost = makeFrame(7, 0.0f, 0.0f);
    getSmoothCropWindow(&handle, &lost, &output);
    reset(&handle);

    const TempFile tuning("<Smooth><sigma>3</sigma></Smooth>");
    EngineOptions options;
    options.tuningPath = tuning.path();
    Smooth engine(&algo, options);
    const SmoothInfo frame = makeFrame(0, 900.0f, 500.0f);
    // The null frame and the null output are passed in separate calls, so that neither check hides
    // the line of the other.
    engine.getSmoothCropWindow(nullptr, &output);
    engine.getSmoothCropWindow(&frame, nullptr);
    // Built directly because the test below expects at least one line from MotionFilter.
    const MotionFilter motion(1, 20.0f, 100.0f);
    return capture.texts();
}

TEST(LogSourceLines, EachLineNamesTheFirstLineOfTheStatementThatWritesIt) {
    // Where each function's lines are written; the exported getSmoothCropWindow shares its name with the engine's.
    const std::map<std::string, std::vector<std::string>> files = {
        {"createSmoothAlgo", {"boundary/SmoothAlgo.cpp"}},
        {"getSmoothCropWindow", {"boundary/SmoothAlgo.cpp", "engine/GetSmoothCropWindow.cpp"}},
        {"checkSmoothInfo", {"engine/GetSmoothCropWindow.cpp"}},
        {"Smooth", {"engine/Smooth.cpp"}},
        {"checkAlgoInfo", {"engine/Smooth.cpp"}},
        {"reset", {"engine/Smooth.cpp"}},
        {"readConfigFromXML", {"engine/ReadConfigFromXML.cpp"}},
        {"transferToEISCoord", {"engine/TransferToEISCoord.cpp"}},
        {"fitToOutImageBound", {"engine/FitToOutImageBound.cpp"}},
        {"GaussianFilter", {"filters/GaussianFilter.cpp"}},
        {"getGaussianFilterOneD", {"filters/GaussianFilter.cpp"}},
        {"MotionFilter", {"filters/MotionFilter.cpp"}},
    };
    // Collects the functions that logged, for the completeness check at the end.
    std::set<std::string> seen;
    for (const std::string& text : everyKindOfLine()) {
        SCOPED_TRACE(text);
        const std::string function = functionOf(text);
        const auto where = files.find(function);
        // This has to stop the test, because the loop below dereferences the iterator. A function
        // that starts logging therefore needs an entry in the map.
        ASSERT_NE(where, files.end());
        seen.insert(function);
        const int number = lineNumberOf(text);
        // For a name with two candidate files, a match in either one is enough, as the log line
        // doesn't say which file it came from.
        bool startsALogCall = false;
        for (const std::string& file : where->second) {
            const std::vector<std::string> lines = sourceLines(file);
            ASSERT_FALSE(lines.empty()) << file;
            if (number >= 1 && static_cast<std::size_t>(number) <= lines.size() &&
                lines[static_cast<std::size_t>(number - 1)].find("LUNAVEL_LOG") != std::string::npos) {
                startsALogCall = true;
            }
        }
        EXPECT_TRUE(startsALogCall);
    }
    // Each name in the set is a key of the map, so equal sizes mean that all twelve functions
    // wrote at least one line.
    EXPECT_EQ(seen.size(), files.size());
}

TEST(LogSourceLines, ACallOverSeveralLinesReportsItsFirstLine) {
    LogCapture capture;
    // The calls must stay spread over several lines.
    // clang-format off
    const int infoLine = __LINE__ + 1;
    LUNAVEL_LOGI(lunavel::logfmt::kCursor,
                 3 +
                     4);
    // __LINE__ + 1 names the line directly below, so nothing, not even a comment or blank line,
    // may come between this line and the call. If the macro reported its last line, this call
    // would give textLine + 1 and the error call below errorLine + 4.
    const int textLine = __LINE__ + 1;
    LUNAVEL_LOGI_TEXT(
        lunavel::logfmt::kReset);
    const int errorLine = __LINE__ + 1;
    LUNAVEL_LOGE(lunavel::logfmt::kMappingRefused,
                 1,
                 2,
                 3,
                 4);
    // clang-format on
    const std::vector<std::string> texts = capture.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(lineNumberOf(texts[0]), infoLine);
    EXPECT_EQ(lineNumberOf(texts[1]), textLine);
    EXPECT_EQ(lineNumberOf(texts[2]), errorLine);
}

// Each call is one statement: braceless branches around it log what they say, and nothing else.
TEST(LogSourceLines, ACallIsOneStatement) {
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first);
        LogCapture capture;
        // If the macro expanded to two statements, this else would not compile; if it ended in an
        // open if, the else could bind to that one instead.
        if (first)
            LUNAVEL_LOGI(lunavel::logfmt::kCursor, 1);
        else
            LUNAVEL_LOGI(lunavel::logfmt::kCursor, 2);
        if (!first) LUNAVEL_LOGI_TEXT(lunavel::logfmt::kReset);
        const std::vector<std::string> texts = capture.texts();
        // With first true the unbraced if below the branches is skipped and one line remains; with
        // first false the reset line makes it two.
        ASSERT_EQ(texts.size(), first ? 1u : 2u);
        EXPECT_EQ(lunavel::testing::messageOf(texts[0]),
                  first ? "[getSmoothCropWindow] curItemIdx: 1" : "[getSmoothCropWindow] curItemIdx: 2");
    }
}

}  // namespace
