// The tuning as a value: handed to an engine instead of a file, written out and read back, set from text as the
// reader converts it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/Smooth.h"
#include "engine/Tuning.h"
#include "engine/TuningFile.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"

namespace {

using lunavel::EngineOptions;
using lunavel::findTuningKeySpec;
using lunavel::Smooth;
using lunavel::Tuning;
using lunavel::TuningKeySpec;
using lunavel::tuningKeySpecs;
using lunavel::TuningType;
using lunavel::testing::LogCapture;
using lunavel::testing::makeFrame;
using lunavel::testing::TempFile;

// Everything two engines are compared by: the log with durations cut off, and one output per
// frame, including the frame without subject.
struct Run {
    std::vector<std::string> log;
    std::vector<SmoothOutput> outputs;
};

// Plays one fixed input, so two calls can differ only through their options. The capture is made
// before the engine so that the construction lines, config line included, are part of the
// comparison.
Run runEngine(int32_t delayNum, const EngineOptions& options) {
    LogCapture capture;
    const AlgoInfo info{delayNum, 0, 0};
    Smooth engine(&info, options);
    Run run;
    for (int64_t i = 0; i < 40; ++i) {
        // A walk with a stop, so that the gate, the ramp and the hold radius all take part.
        const float x = 600.0f + (i < 20 ? 9.0f * static_cast<float>(i) : 180.0f) + static_cast<float>(i % 3);
        // Frame 30 has its centre at 0, 0 and so no subject. It falls in the standing part: x is
        // 691 at frame 10 and stays between 780 and 782 from frame 20 on.
        const SmoothInfo frame = makeFrame(i, i == 30 ? 0.0f : x, i == 30 ? 0.0f : 500.0f);
        SmoothOutput output{};
        // The return value is dropped on purpose, because frame 30 is not accepted like the
        // others.
        engine.getSmoothCropWindow(&frame, &output);
        run.outputs.push_back(output);
    }
    // Taken by copy so it can be cut. In a line without a duration find returns npos, and substr
    // then keeps the whole line.
    for (std::string text : capture.texts()) {
        // The call's duration is the one figure that differs between two runs.
        text = text.substr(0, text.find("timeCost: "));
        run.log.push_back(text);
    }
    return run;
}

void expectSameRuns(const Run& a, const Run& b) {
    EXPECT_EQ(a.log, b.log);
    // Guards the indexing below. A failed assertion leaves only this helper, and the calling test
    // goes on.
    ASSERT_EQ(a.outputs.size(), b.outputs.size());
    for (std::size_t i = 0; i < a.outputs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.outputs[i].isResultValid, b.outputs[i].isResultValid);
        EXPECT_EQ(a.outputs[i].frameIndex, b.outputs[i].frameIndex);
        // Bit for bit, NaN included.
        EXPECT_EQ(std::memcmp(&a.outputs[i].cropCenter, &b.outputs[i].cropCenter, sizeof(Point2f)), 0);
        EXPECT_EQ(a.outputs[i].cropWindowWidth, b.outputs[i].cropWindowWidth);
        EXPECT_EQ(a.outputs[i].cropWindowHeight, b.outputs[i].cropWindowHeight);
    }
}

// An empty root, one with many keys, one with the hold keys and a value that does not convert, and
// one whose root is not Smooth and which therefore counts as not read. The lengths 7 and 6 differ
// so that mixing up the two modes would show.
const char* const kFiles[] = {
    "<Smooth/>",
    "<Smooth><smoothBufferLen><delay>7</delay><noDelay>6</noDelay></smoothBufferLen><gaussianSigma>2.7"
    "</gaussianSigma><staticThres>4.5</staticThres><coordinate>1</coordinate><dumpFilePath> /a b/ "
    "</dumpFilePath></Smooth>",
    "<Smooth><holdRadius>6</holdRadius><resetOnLost>1</resetOnLost><staticThres>x</staticThres></Smooth>",
    "<Other><Smooth><staticThres>1</staticThres></Smooth></Other>",
};

TEST(TuningModel, AnEngineHandedTheParsedFileRunsAndLogsAsOneThatReadsIt) {
    for (const char* content : kFiles) {
        for (const int32_t delayNum : {0, 2}) {
            SCOPED_TRACE(std::string(content) + " delayNum " + std::to_string(delayNum));
            const TempFile file(content);
            EngineOptions fromPath;
            fromPath.tuningPath = file.path();
            // Both arguments are tinyxml2's defaults, spelled out. Kept whitespace matters for the
            // dump folder, whose spaces at both ends are part of the value.
            tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
            EngineOptions fromValue;
            // Leaves the handed value as the only source of tuning: if the engine went by the path
            // instead, it would run on defaults and the comparison would fail.
            fromValue.tuningPath = lunavel::testing::kNoTuningFile;
            // The delay is needed for the defaults of keys the file leaves out, since the buffer
            // length depends on it.
            fromValue.tuning = lunavel::readTuningFile(doc, file.path(), delayNum);
            expectSameRuns(runEngine(delayNum, fromPath), runEngine(delayNum, fromValue));
        }
    }
}

TEST(TuningModel, AWrittenTuningReadsBackToTheSameValues) {
    // Defaults for delay 3 give a delay length of 7, but the file is read back for delay 0, where
    // the default is 0. The 7 can therefore come only from the written text.
    Tuning tuning = Tuning::defaults(3);
    tuning.BufferLen_noDelay = 9;
    tuning.staticThres = 0.1f;  // no short decimal
    // A double with no finite decimal form, so the writer has to give it more digits than a float
    // needs.
    tuning.sigma = 1.0 / 3.0;
    // With six fixed decimals this would come out as zero.
    tuning.distanceThres = -2.5e-7f;
    tuning.outputCoordType = 1;
    // The markup characters need escaping on the way out, and the outer spaces must survive the
    // parser.
    tuning.dumpFilePath = " <&folder> ";
    tuning.holdRadius = 6.25f;
    tuning.resetOnLost = 1;
    tuning.trendSmoothing = 0.28f;
    tuning.followExit = 0.03f;
    const TempFile file(lunavel::tuningFileText(tuning));
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    const Tuning back = lunavel::readTuningFile(doc, file.path(), 0);
    EXPECT_TRUE(back.fromFile);
    // A new key is compared without further code, but the check says little unless the key gets a
    // value other than its default above, because the reader fills in defaults for missing
    // elements.
    for (const TuningKeySpec& key : tuningKeySpecs()) {
        SCOPED_TRACE(key.name);
        EXPECT_EQ(lunavel::tuningText(back, key), lunavel::tuningText(tuning, key));
        // Text keys have no number to compare; for the others this catches a difference that their
        // text might round away.
        if (key.type != TuningType::Text) {
            EXPECT_EQ(lunavel::tuningNumber(back, key), lunavel::tuningNumber(tuning, key));
        }
    }
}

TEST(TuningModel, TextConvertsAsTheFileReaderConvertsIt) {
    struct Case {
        const char* key;
        const char* text;
        bool converts;
        // For text that does not convert this is the default, such as 20 for staticThres, which
        // shows that a failed call leaves the field alone.
        double value;
    };
    const Case cases[] = {
        {"staticThres", "4.5", true, 4.5},   {"staticThres", " 7 ", true, 7.0},
        {"staticThres", "abc", false, 20.0}, {"smoothBufferLen.noDelay", "12", true, 12.0},
        {"resetOnLost", "1.5", true, 1.0},  // the integer reader stops at the point, as in the file
        {"gaussianSigma", "", false, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        // Looked up by its dotted name. The spec then supplies the element and, for
        // smoothBufferLen.noDelay, the child nested in it when the file is put together below.
        const TuningKeySpec* key = findTuningKeySpec(c.key);
        ASSERT_NE(key, nullptr);
        Tuning tuning = Tuning::defaults(0);
        EXPECT_EQ(lunavel::setTuningText(tuning, *key, c.text), c.converts);
        EXPECT_EQ(lunavel::tuningNumber(tuning, *key), c.value);

        // The same text in a file gives the same value.
        const TempFile file(
            std::string("<Smooth><") + key->element + ">" + (key->child ? std::string("<") + key->child + ">" : "") +
            c.text + (key->child ? std::string("</") + key->child + ">" : "") + "</" + key->element + "></Smooth>");
        tinyxml2::XMLDocument doc;
        EXPECT_EQ(lunavel::tuningNumber(lunavel::readTuningFile(doc, file.path(), 0), *key), c.value);
    }
}

// A refused number must leave the field as it was, which is why the defaults 5 and 20 are checked
// after the four refusals.
TEST(TuningModel, NumbersAreRefusedWhereTheFieldCannotHoldThem) {
    Tuning tuning = Tuning::defaults(0);
    // Dereferenced without a check, so both names must exist among the key specs.
    const TuningKeySpec& length = *findTuningKeySpec("smoothBufferLen.noDelay");
    const TuningKeySpec& thres = *findTuningKeySpec("staticThres");
    EXPECT_FALSE(lunavel::setTuningNumber(tuning, length, 2.5));
    // Whole, but above 2147483647, the largest value of a 32-bit integer.
    EXPECT_FALSE(lunavel::setTuningNumber(tuning, length, 3e9));
    EXPECT_FALSE(lunavel::setTuningNumber(tuning, thres, NAN));
    // Finite as a double, but far beyond the largest float, about 3.4e38.
    EXPECT_FALSE(lunavel::setTuningNumber(tuning, thres, 1e300));
    EXPECT_EQ(tuning.BufferLen_noDelay, 5);
    EXPECT_EQ(tuning.staticThres, 20.0f);
    // 0.1 has no exact float either, yet it is accepted and rounded: lost precision is no reason
    // for refusal, unlike a lost fraction in an integer key.
    EXPECT_TRUE(lunavel::setTuningNumber(tuning, thres, 0.1));
    EXPECT_EQ(tuning.staticThres, 0.1f);
}

TEST(TuningModel, EveryDefaultLiesInItsKeysRange) {
    for (const int32_t delayNum : {0, 1, 4}) {
        const Tuning tuning = Tuning::defaults(delayNum);
        for (const TuningKeySpec& key : tuningKeySpecs()) {
            // The length for the mode not in use defaults to 0, meaning unset, so it is left out
            // of the range check.
            const bool lengthOfTheOtherMode =
                std::string(key.name) == (delayNum == 0 ? "smoothBufferLen.delay" : "smoothBufferLen.noDelay");
            if (key.type == TuningType::Text || lengthOfTheOtherMode) {
                continue;
            }
            SCOPED_TRACE(std::string(key.name) + " delayNum " + std::to_string(delayNum));
            EXPECT_TRUE(lunavel::tuningInRange(key, lunavel::tuningNumber(tuning, key)));
        }
        // Delay 1 gives 3 and delay 4 gives 9: the frame itself with as many on each side as the
        // delay.
        EXPECT_EQ(tuning.bufferLength(delayNum), delayNum == 0 ? 5 : 2 * delayNum + 1);
    }
}

}  // namespace
