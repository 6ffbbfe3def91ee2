// Reading the tuning file: defaults, what each element sets, what the summary line shows.
#include <gtest/gtest.h>

#include <cstdlib>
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
using lunavel::testing::kNoTuningFile;
using lunavel::testing::LogCapture;
using lunavel::testing::messageOf;
using lunavel::testing::TempFile;

// An engine together with what it logged while being built, split by the function that wrote it.
struct Built {
    std::unique_ptr<Smooth> engine;
    std::vector<std::string> xmlConfigLines;
    std::string filterSigmaLine;
};

// The capture is opened before the engine and ends with this function, so just the construction
// lines are kept and later frames add nothing.
Built build(int32_t delayNum, const std::string& path) {
    LogCapture capture;
    EngineOptions options;
    options.tuningPath = path;
    const AlgoInfo info{delayNum, 0, 0};
    Built built{std::make_unique<Smooth>(&info, options), {}, {}};
    for (const std::string& text : capture.texts()) {
        if (functionOf(text) == "readConfigFromXML") {
            // Kept as a list rather than one string, so that a test can tell no line from one and
            // one from several.
            built.xmlConfigLines.push_back(messageOf(text));
        }
        if (functionOf(text) == "GaussianFilter") {
            built.filterSigmaLine = messageOf(text);
        }
    }
    return built;
}

// The lengths are parameters because their defaults change with the delay: delay 2 shows 5 and 0,
// delay 0 shows 0 and 5. The rest is passed in as text.
std::string summary(int32_t delayLength, int32_t noDelayLength, const std::string& rest) {
    return "XMLConfig  BufferLen_delay[" + std::to_string(delayLength) + "], BufferLen_noDelay[" +
           std::to_string(noDelayLength) + "], " + rest;
}

// Floating values appear with six decimals. Cases that change one of them spell out the whole tail
// again, so a new default has to be entered there too.
const std::string kDefaultValues =
    "staticThres[20.000000], distanceThres[100.000000], sigma[5.000000], outputCoordType[0], dumpFilePath[./]";

// Silence here means no line from the reader; the filter still reports its sigma.
TEST(Tuning, WithoutAFileTheDefaultsStandSilently) {
    for (const int32_t delayNum : {0, 1, 2, 7}) {
        SCOPED_TRACE(delayNum);
        const Built built = build(delayNum, kNoTuningFile);
        EXPECT_TRUE(built.xmlConfigLines.empty());
        // Delays 1, 2 and 7 give 3, 5 and 15, while delay 0 has a fixed 5.
        EXPECT_EQ(built.engine->view().bufferLen, delayNum == 0 ? 5 : 2 * delayNum + 1);
        EXPECT_EQ(built.engine->view().tuning.staticThres, 20.0f);
        EXPECT_EQ(built.engine->view().tuning.distanceThres, 100.0f);
        EXPECT_EQ(built.engine->view().tuning.sigma, 5.0);
        EXPECT_EQ(built.engine->view().tuning.outputCoordType, 0);
        EXPECT_EQ(built.engine->view().tuning.dumpFilePath, "./");
        EXPECT_EQ(built.filterSigmaLine, "[GaussianFilter] sigma: 5.000000");
    }
}

// Every file but the empty one holds a sigma of 2, so the default of 5 shows that nothing was
// taken from it. In the unclosed one the sigma element itself is complete, yet the whole file is
// dropped.
TEST(Tuning, FilesThatAreNotReadLogNothing) {
    const char* contents[] = {
        "",
        "<Smooth><gaussianSigma>2</gaussianSigma>",  // not well-formed
        "<Tuning><Smooth><gaussianSigma>2</gaussianSigma></Smooth></Tuning>",
        "<smooth><gaussianSigma>2</gaussianSigma></smooth>",  // names are case-sensitive
    };
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        const TempFile file(content);
        const Built built = build(0, file.path());
        EXPECT_TRUE(built.xmlConfigLines.empty());
        EXPECT_EQ(built.engine->view().tuning.sigma, 5.0);
    }
}

// Each case checks two things that can differ: the line shows the lengths as read, and the engine
// uses a length that may have been raised.
TEST(Tuning, EachElementSetsItsMember) {
    struct Case {
        const char* name;
        int32_t delayNum;
        const char* body;
        // The values as read, before any correction. A length of -4 is shown as -4.
        std::string line;
        // The length in use, at least delayNum + 2: a noDelay of 1 with delay 0 becomes 2, and a
        // delay length of -4 with delay 3 becomes 5.
        int32_t bufferLength;
    };
    // Repeated elements count once, with the first winning: 12.5 and not 99. Text that does not
    // convert and elements without text keep the default.
    const Case cases[] = {
        {"empty root", 2, "", summary(5, 0, kDefaultValues), 5},
        {"the file wins over the delay default", 2, "<smoothBufferLen><delay>9</delay></smoothBufferLen>",
         summary(9, 0, kDefaultValues), 9},
        {"delay length shown but unused without delay", 0, "<smoothBufferLen><delay>7</delay></smoothBufferLen>",
         summary(7, 5, kDefaultValues), 5},
        {"lengths count only inside smoothBufferLen", 0, "<noDelay>9</noDelay>", summary(0, 5, kDefaultValues), 5},
        {"both lengths", 1, "<smoothBufferLen><noDelay>4</noDelay><delay>6</delay></smoothBufferLen>",
         summary(6, 4, kDefaultValues), 6},
        {"sigma", 0, "<gaussianSigma>2.7</gaussianSigma>",
         summary(0, 5,
                 "staticThres[20.000000], distanceThres[100.000000], sigma[2.700000], outputCoordType[0], "
                 "dumpFilePath[./]"),
         5},
        {"thresholds, first of two", 0,
         "<staticThres>12.5</staticThres><staticThres>99</staticThres><distanceThres>-3</distanceThres>",
         summary(0, 5,
                 "staticThres[12.500000], distanceThres[-3.000000], sigma[5.000000], outputCoordType[0], "
                 "dumpFilePath[./]"),
         5},
        {"values that do not convert keep their default", 0,
         "<gaussianSigma>wide</gaussianSigma><coordinate>one</coordinate><staticThres/>", summary(0, 5, kDefaultValues),
         5},
        {"coordinate 2 is taken as read", 0, "<coordinate>2</coordinate>",
         summary(0, 5,
                 "staticThres[20.000000], distanceThres[100.000000], sigma[5.000000], outputCoordType[2], "
                 "dumpFilePath[./]"),
         5},
        {"dump folder verbatim", 0, "<dumpFilePath>  /data/dump/\n</dumpFilePath>",
         summary(0, 5,
                 "staticThres[20.000000], distanceThres[100.000000], sigma[5.000000], outputCoordType[0], "
                 "dumpFilePath[  /data/dump/\n]"),
         5},
        {"empty dump folder element keeps the default", 0, "<dumpFilePath></dumpFilePath>",
         summary(0, 5, kDefaultValues), 5},
        {"a length below delayNum + 2 is raised for the buffer only", 0,
         "<smoothBufferLen><noDelay>1</noDelay></smoothBufferLen>", summary(0, 1, kDefaultValues), 2},
        {"raised with a delay too", 3, "<smoothBufferLen><delay>-4</delay></smoothBufferLen>",
         summary(-4, 0, kDefaultValues), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The declaration, the comment before the root and the attribute on it are in every case,
        // so the reader has to get past all three to find the values.
        const TempFile file(std::string("<?xml version=\"1.0\"?>\n<!-- tuning -->\n<Smooth attr=\"x\">") + c.body +
                            "</Smooth>");
        const Built built = build(c.delayNum, file.path());
        // Must hold before the first line is read below; it also rules out a second line, which
        // these files give no reason for.
        ASSERT_EQ(built.xmlConfigLines.size(), 1u);
        EXPECT_EQ(built.xmlConfigLines[0], c.line);
        EXPECT_EQ(built.engine->view().bufferLen, c.bufferLength);
        const auto& filter = static_cast<const GaussianFilter&>(built.engine->trajectoryFilter());
        // The filter must be built with the raised length, so that its window and the engine's
        // buffer agree.
        EXPECT_EQ(filter.windowLen(), static_cast<uint32_t>(c.bufferLength));
    }
}

// The tuning holds sigma as a double, but the filter takes a 32-bit integer. The fraction is cut
// towards zero, so 2.9 becomes 2 and -3.5 becomes -3, and a value too large stops at 2147483647.
TEST(Tuning, SigmaReachesTheFilterTruncated) {
    const struct {
        const char* text;
        const char* line;
        int32_t sigma;
    } cases[] = {
        {"2.7", "[GaussianFilter] sigma: 2.000000", 2},
        {"2.9", "[GaussianFilter] sigma: 2.000000", 2},
        // Read as a float it would round up to 3.
        {"2.99999999", "[GaussianFilter] sigma: 2.000000", 2},
        {"0.9", "[GaussianFilter] sigma: 0.000000", 0},
        {"-3.5", "[GaussianFilter] sigma: -3.000000", -3},
        {"1e300", "[GaussianFilter] sigma: 2147483647.000000", 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TempFile file(std::string("<Smooth><gaussianSigma>") + c.text + "</gaussianSigma></Smooth>");
        const Built built = build(0, file.path());
        EXPECT_EQ(built.filterSigmaLine, c.line);
        // The engine's own tuning keeps the full value. Exact equality works because strtod yields
        // the nearest double for the same text.
        EXPECT_EQ(built.engine->view().tuning.sigma, std::strtod(c.text, nullptr));
        // The window for delay 0 at the default length of 5, from four frames back to the current
        // one, with the default threshold of 20. Both must follow if those defaults change.
        const GaussianFilter expected(-4, 0, c.sigma, 20.0f);
        EXPECT_EQ(static_cast<const GaussianFilter&>(built.engine->trajectoryFilter()).kernel(), expected.kernel());
    }
}

// Goes through createSmooth, which reports the failure as a null pointer, whereas the other tests
// construct Smooth directly.
TEST(Tuning, ABufferLengthTooLargeToAllocateBuildsNoEngine) {
    const struct {
        int32_t delayNum;
        const char* lengths;
    } cases[] = {
        {0, "<noDelay>2147483647</noDelay>"},
        {1, "<delay>2000000000</delay>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lengths);
        const TempFile file(std::string("<Smooth><smoothBufferLen>") + c.lengths + "</smoothBufferLen></Smooth>");
        EngineOptions options;
        options.tuningPath = file.path();
        const AlgoInfo info{c.delayNum, 0, 0};
        LogCapture capture;
        EXPECT_EQ(lunavel::createSmooth(&info, options), nullptr);
        // The kernel function logs while it works, so the absence of its lines shows that the
        // buffer is allocated before the weights are computed.
        for (const std::string& text : capture.texts()) {
            EXPECT_NE(functionOf(text), "getGaussianFilterOneD") << "no kernel is built without its buffer";
        }
    }
}

// The order is part of what is tested: the reader has to finish before the filter is built, as the
// filter takes its length and sigma from the tuning.
TEST(Tuning, TheLinesOfAConstructionComeInOrder) {
    // A length of 3 makes a kernel of three weights, and each weight brings one line, hence the
    // three equal names at the end of the expected list.
    const TempFile file("<Smooth><smoothBufferLen><delay>3</delay></smoothBufferLen></Smooth>");
    LogCapture capture;
    EngineOptions options;
    options.tuningPath = file.path();
    const AlgoInfo info{1, 2, 3};
    const Smooth engine(&info, options);
    std::vector<std::string> shown;
    for (const std::string& text : capture.texts()) {
        shown.push_back(functionOf(text));
    }
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Smooth", "checkAlgoInfo", "readConfigFromXML", "GaussianFilter",
                                        "getGaussianFilterOneD", "getGaussianFilterOneD", "getGaussianFilterOneD"}));
    // With sigma 5 a neighbour weighs exp(-1/50) = 0.980199 against 1 for the centre. Divided by
    // the sum 2.960397 this gives 0.331104 and 0.337792, and the three weights add up to 1. Index
    // 4 is the first kernel line, after the four names before it.
    EXPECT_EQ(messageOf(capture.texts()[4]), "0.331104");
    EXPECT_EQ(messageOf(capture.texts()[5]), "0.337792");
}

}  // namespace
