// The log channel: what printLog hands to the platform log, and the shape of the lines the macros build.
#include <gtest/gtest.h>

#include <android/log.h>

#include <algorithm>
#include <limits>
#include <string>

#include "diagnostics/PrintLog.h"
#include "support/LogCapture.h"

namespace {

using lunavel::printLog;
using lunavel::testing::LogCapture;

// The third case changes both priority and tag, so a fixed tag or a priority limited to info and
// error would fail.
TEST(PrintLog, ForwardsPriorityTagAndFormattedText) {
    struct Case {
        int priority;
        const char* tag;
    };
    const Case cases[] = {{ANDROID_LOG_INFO, "Smooth_ALGO"},
                          {ANDROID_LOG_ERROR, "Smooth_ALGO"},
                          {ANDROID_LOG_WARN, "other"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        LogCapture capture;
        // 1234567890123 needs more than 32 bits, so it shows that the variadic arguments keep
        // their full width on the way through. The 7 is padded to four characters and %f writes
        // six decimals.
        printLog(c.priority, c.tag, "[%s.%-4d] Lunavel LOG: %d %s %lld %f", "fn", 7, -3, "text", 1234567890123LL, 0.5);
        const auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].priority, c.priority);
        EXPECT_EQ(lines[0].tag, c.tag);
        EXPECT_EQ(lines[0].text, "[fn.7   ] Lunavel LOG: -3 text 1234567890123 0.500000");
    }
}

TEST(PrintLog, ReturnsWhatThePlatformCallReturns) {
    LogCapture capture;
    // The expected value comes from the platform call with the same arguments, so the test doesn't
    // depend on what number that call returns.
    const int platform = __android_log_print(ANDROID_LOG_INFO, "Smooth_ALGO", "%s", "x");
    EXPECT_EQ(printLog(ANDROID_LOG_INFO, "Smooth_ALGO", "%s", "x"), platform);
}

TEST(PrintLog, LineNumberIsLeftJustifiedInFourCharacters) {
    struct Case {
        int line;
        const char* text;
    };
    // The width of 4 is a minimum: 7 gets three spaces, 1234 none, and 123456 is written whole,
    // which moves the bracket rather than cutting digits.
    const Case cases[] = {
        {7, "[f.7   ] "}, {42, "[f.42  ] "}, {123, "[f.123 ] "}, {1234, "[f.1234] "}, {123456, "[f.123456] "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture capture;
        printLog(ANDROID_LOG_INFO, "Smooth_ALGO", "[%s.%-4d] ", "f", c.line);
        ASSERT_EQ(capture.texts().size(), 1u);
        EXPECT_EQ(capture.texts()[0], c.text);
    }
}

TEST(PrintLog, CapitalFConversionWritesInfinityAndNaNInCapitals) {
    struct Case {
        double value;
        const char* text;
    };
    // The two conversions agree on finite numbers and differ only in the case of the letters for
    // infinity and NaN, which is why each value is printed once with each.
    const Case cases[] = {
        {1.5, "1.500000 1.500000"},
        {-1920.0, "-1920.000000 -1920.000000"},
        {std::numeric_limits<double>::infinity(), "inf INF"},
        {-std::numeric_limits<double>::infinity(), "-inf -INF"},
        {std::numeric_limits<double>::quiet_NaN(), "nan NAN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture capture;
        printLog(ANDROID_LOG_INFO, "Smooth_ALGO", "%f %F", c.value, c.value);
        ASSERT_EQ(capture.texts().size(), 1u);
        EXPECT_EQ(capture.texts()[0], c.text);
    }
}

TEST(PrintLog, MacrosNameTheFunctionAndLineAndOnlyInfoLinesCarryTheMarker) {
    LogCapture capture;
    // The call has to stay on the very next line, here and for the two below, or the expected
    // number no longer matches.
    const int infoLine = __LINE__ + 1;
    LUNAVEL_LOGI(lunavel::logfmt::kCursor, 5);
    const int textLine = __LINE__ + 1;
    LUNAVEL_LOGI_TEXT(lunavel::logfmt::kReset);
    const int errorLine = __LINE__ + 1;
    LUNAVEL_LOGE(lunavel::logfmt::kMappingRefused, 1, 2, 3, 4);

    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    // Rebuilds the prefix that the macros should write. GoogleTest puts the test code in a method
    // named TestBody, which is the function name they pick up. The number is filled with spaces to
    // four characters, so 87 becomes "87  ", and the maximum keeps resize from cutting a longer
    // one.
    const auto prefix = [](int line) {
        std::string number = std::to_string(line);
        number.resize(std::max<std::size_t>(number.size(), 4), ' ');
        return "[TestBody." + number + "] ";
    };
    EXPECT_EQ(lines[0].priority, ANDROID_LOG_INFO);
    EXPECT_EQ(lines[0].text, prefix(infoLine) + "Lunavel LOG: [getSmoothCropWindow] curItemIdx: 5");
    EXPECT_EQ(lines[1].priority, ANDROID_LOG_INFO);
    EXPECT_EQ(lines[1].text, prefix(textLine) + "Lunavel LOG: Smooth reset.");
    EXPECT_EQ(lines[2].priority, ANDROID_LOG_ERROR);
    // The error text follows the prefix at once, without the "Lunavel LOG: " that both information
    // lines carry.
    EXPECT_EQ(lines[2].text,
              prefix(errorLine) + "EIS input image size less than tracking input image: EIS[1 2], tracking[3 4]");
    for (const auto& line : lines) {
        EXPECT_EQ(line.tag, "Smooth_ALGO");
    }
}

}  // namespace
