// The two opt-in keys in the tuning file: what they read, and the line that shows them only when one is on.
#include <gtest/gtest.h>

#include <android/log.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Smooth.h"
#include "filters/GaussianFilter.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"

namespace {

using lunavel::EngineOptions;
using lunavel::GaussianFilter;
using lunavel::Smooth;
using lunavel::testing::functionOf;
using lunavel::testing::LogCapture;
using lunavel::testing::LogLine;
using lunavel::testing::messageOf;
using lunavel::testing::TempFile;

// The line for an engine with delay 0 and no other keys. It is expected unchanged in each case
// below, so the opt-in keys must not alter it.
const std::string kDefaultConfigLine =
    "XMLConfig  BufferLen_delay[0], BufferLen_noDelay[5], staticThres[20.000000], distanceThres[100.000000], "
    "sigma[5.000000], outputCoordType[0], dumpFilePath[./]";

TEST(HoldTuning, TheKeysAreReadAndShownOnlyWhenOn) {
    struct Case {
        const char* name;
        const char* body;
        // The value as read, not as used: -3 is expected back as -3 although it leaves holding
        // off.
        float holdRadius;  // NaN: not a number
        int32_t resetOnLost;
        const char* extraLine;  // null: none
    };
    const float nan = std::nanf("");
    // A radius turns the extra line on when it is above zero, and the reset key only when it is
    // exactly 1, so 2 is stored as 2 but shows nothing. One key being on is enough to show both,
    // which is how -3.000000 gets into a line. Text that doesn't convert keeps the default 0, the
    // first of two equal keys wins, and a key nested in another element is ignored.
    const Case cases[] = {
        {"absent", "", 0.0f, 0, nullptr},
        {"hold radius", "<holdRadius>6</holdRadius>", 6.0f, 0, "XMLConfig  holdRadius[6.000000], resetOnLost[0]"},
        {"clean start", "<resetOnLost>1</resetOnLost>", 0.0f, 1, "XMLConfig  holdRadius[0.000000], resetOnLost[1]"},
        {"both, in any order", "<resetOnLost>1</resetOnLost><holdRadius>4.5</holdRadius>", 4.5f, 1,
         "XMLConfig  holdRadius[4.500000], resetOnLost[1]"},
        {"values that leave both off", "<holdRadius>-3</holdRadius><resetOnLost>2</resetOnLost>", -3.0f, 2, nullptr},
        {"zero", "<holdRadius>0</holdRadius><resetOnLost>0</resetOnLost>", 0.0f, 0, nullptr},
        {"not a number", "<holdRadius>nan</holdRadius>", nan, 0, nullptr},
        {"an off radius shows as read next to a clean start", "<holdRadius>-3</holdRadius><resetOnLost>1</resetOnLost>",
         -3.0f, 1, "XMLConfig  holdRadius[-3.000000], resetOnLost[1]"},
        {"values that do not convert keep the defaults", "<holdRadius>wide</holdRadius><resetOnLost>on</resetOnLost>",
         0.0f, 0, nullptr},
        {"no text", "<holdRadius/><resetOnLost></resetOnLost>", 0.0f, 0, nullptr},
        {"first of two", "<holdRadius>8</holdRadius><holdRadius>2</holdRadius>", 8.0f, 0,
         "XMLConfig  holdRadius[8.000000], resetOnLost[0]"},
        {"only directly under the root", "<smoothBufferLen><holdRadius>6</holdRadius></smoothBufferLen>", 0.0f, 0,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFile file(std::string("<Smooth>") + c.body + "</Smooth>");
        // The lines are written while the engine is constructed, so the capture has to exist
        // before it.
        LogCapture capture;
        EngineOptions options;
        options.tuningPath = file.path();
        const AlgoInfo info{0, 0, 0};
        const Smooth engine(&info, options);

        // NaN is not equal to itself, so EXPECT_EQ would fail even for the right result.
        if (std::isnan(c.holdRadius)) {
            EXPECT_TRUE(std::isnan(engine.view().tuning.holdRadius));
        } else {
            EXPECT_EQ(engine.view().tuning.holdRadius, c.holdRadius);
        }
        EXPECT_EQ(engine.view().tuning.resetOnLost, c.resetOnLost);
        // The cast is unchecked and relies on this AlgoInfo giving an engine with a Gaussian
        // filter; with another filter type the behaviour would be undefined.
        const auto& filter = static_cast<const GaussianFilter&>(engine.trajectoryFilter());
        // Shows that a NaN radius reaches the filter as NaN and that no other case turns into one.
        // The numeric value itself is checked on the tuning above.
        EXPECT_EQ(std::isnan(filter.holdRadius()), std::isnan(c.holdRadius));

        // Construction also logs from other functions, so only the reader's lines are kept before
        // counting.
        std::vector<LogLine> fromReader;
        for (const LogLine& line : capture.lines()) {
            if (functionOf(line.text) == "readConfigFromXML") {
                fromReader.push_back(line);
            }
        }
        // Stops the case on a wrong count, since the second line is indexed below.
        ASSERT_EQ(fromReader.size(), c.extraLine ? 2u : 1u);
        EXPECT_EQ(messageOf(fromReader[0].text), kDefaultConfigLine);
        if (c.extraLine) {
            EXPECT_EQ(messageOf(fromReader[1].text), c.extraLine);
            EXPECT_EQ(fromReader[1].priority, ANDROID_LOG_INFO);
            EXPECT_EQ(fromReader[1].tag, "Smooth_ALGO");
        }
    }
}

TEST(HoldTuning, TheExtraLineFollowsTheConfigLineAtOnce) {
    const TempFile file("<Smooth><holdRadius>6</holdRadius><resetOnLost>1</resetOnLost></Smooth>");
    LogCapture capture;
    EngineOptions options;
    options.tuningPath = file.path();
    const AlgoInfo info{2, 0, 0};
    const Smooth engine(&info, options);
    // Only the function names are compared, which fixes the order of the lines without repeating
    // their texts.
    std::vector<std::string> shown;
    for (const std::string& text : capture.texts()) {
        shown.push_back(functionOf(text));
    }
    // Guards the begin() + 5 below. More lines may follow, as only the first five are fixed.
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 5),
              (std::vector<std::string>{"Smooth", "checkAlgoInfo", "readConfigFromXML", "readConfigFromXML",
                                        "GaussianFilter"}));
    // Index 3 is the second of the two reader lines in the order checked above.
    EXPECT_EQ(messageOf(capture.texts()[3]), "XMLConfig  holdRadius[6.000000], resetOnLost[1]");
}

}  // namespace
