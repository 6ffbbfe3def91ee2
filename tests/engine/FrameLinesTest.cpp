// An engine built without its per-frame lines (EngineOptions::frameLines false, for tools): the same results bit
// for bit, and of its lines only those that are not the per-frame information lines.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/Smooth.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"

namespace {

using lunavel::EngineOptions;
using lunavel::Tuning;
using lunavel::testing::LogCapture;
using lunavel::testing::makeFrame;
using lunavel::testing::withGeometry;

// The result of one call, held by value so that two whole runs can be compared afterwards.
struct Call {
    int32_t ret;
    SmoothOutput output;
};

// A walk with jitter, frames without subject, repeated records, a reset and a frame whose mapping is refused.
std::vector<Call> run(int32_t delayNum, int32_t streamType, const Tuning& tuning, bool frameLines) {
    // Each run builds its own engine, so no filter state or buffered frame passes from one run to
    // the other.
    EngineOptions options;
    options.tuning = tuning;
    options.frameLines = frameLines;
    const AlgoInfo algo{delayNum, 0, streamType};
    std::unique_ptr<SmoothInterface> engine = lunavel::createSmooth(&algo, options);
    std::vector<Call> calls;
    for (int64_t i = 0; i < 120; ++i) {
        // The jitter repeats 0, 2, 4, 1, 3 and uses no random source, so both runs get exactly the
        // same frames.
        const float x = 600.0f + 2.5f * static_cast<float>(i) + static_cast<float>((i * 7) % 5);
        // Frames 36, 73 and 110 have no subject. Frame 70, with the refused mapping, and the reset
        // before frame 90 fall between them, so each disturbance meets an engine that is already
        // running.
        SmoothInfo frame =
            i % 37 == 36 ? makeFrame(i, 0.0f, 0.0f) : makeFrame(i, x, 500.0f - static_cast<float>(i % 3));
        // Frames 5, 16, 27 and so on carry record status 0.
        frame.recordStatus = i % 11 == 5 ? 0 : 1;
        if (i == 70) {
            frame = withGeometry(frame, 4000, 3000, 1920, 1080, 1728, 972);
        }
        if (i == 90) {
            engine->reset();
        }
        // Zeroed first, so that fields the engine doesn't write hold the same value in both runs.
        Call call{};
        call.ret = engine->getSmoothCropWindow(&frame, &call.output);
        calls.push_back(call);
    }
    return calls;
}

TEST(FrameLines, AnEngineWithoutThemReturnsTheSameResultsAndLogsNoFrameLine) {
    Tuning held = Tuning::defaults(0);
    held.holdRadius = 6.0f;
    held.resetOnLost = 1;
    held.outputCoordType = 1;
    for (const int32_t delayNum : {0, 2}) {
        for (const int32_t streamType : {0, 1}) {
            for (const bool holding : {false, true}) {
                SCOPED_TRACE("delayNum " + std::to_string(delayNum) + ", streamType " + std::to_string(streamType) +
                             (holding ? ", hold keys on" : ""));
                Tuning tuning = holding ? held : Tuning::defaults(delayNum);
                // The held tuning was made from the defaults for delay 0, so its buffer lengths
                // are replaced by those for the delay under test. Without the hold keys this
                // writes back the same values.
                tuning.BufferLen_delay = Tuning::defaults(delayNum).BufferLen_delay;
                tuning.BufferLen_noDelay = Tuning::defaults(delayNum).BufferLen_noDelay;
                LogCapture log;
                const std::vector<Call> with = run(delayNum, streamType, tuning, true);
                // The count has to be taken before the log is cleared. It is used only in the
                // failure message below, to show how many lines the full run wrote.
                const std::size_t withLines = log.lines().size();
                log.clear();
                const std::vector<Call> without = run(delayNum, streamType, tuning, false);
                ASSERT_EQ(with.size(), without.size());
                for (std::size_t i = 0; i < with.size(); ++i) {
                    SCOPED_TRACE(i);
                    EXPECT_EQ(with[i].ret, without[i].ret);
                    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as
                    // different, while a NaN with the same bits counts as equal.
                    EXPECT_EQ(std::memcmp(&with[i].output, &without[i].output, sizeof(SmoothOutput)), 0);
                }
                std::vector<std::string> left;
                for (const lunavel::testing::LogLine& line : log.lines()) {
                    left.push_back(line.text);
                }
                // The creation lines, the reset, and the error line of the refused mapping.
                EXPECT_LT(left.size(), 12u) << "of " << withLines;
                for (const std::string& line : left) {
                    // Each entry is a piece of one per-frame line, spelled as the library writes
                    // it. A changed log text has to be changed here too, or the search passes
                    // without checking anything.
                    for (const char* frameLine : {"frameIndex[", "bufferItem.centerPoint", "curItemIdx", "Final Output",
                                                  "fitToOutImageBoud", "Invalid input"}) {
                        EXPECT_EQ(line.find(frameLine), std::string::npos) << line;
                    }
                }
            }
        }
    }
}

}  // namespace
