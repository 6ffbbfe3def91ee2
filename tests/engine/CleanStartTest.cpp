// The clean start: a frame without subject also resets the filter, so the next run starts from its own frames
// instead of the point held before the gap. Off, the filter carries over as before.
#include <gtest/gtest.h>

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
using lunavel::testing::kNoTuningFile;
using lunavel::testing::LogCapture;
using lunavel::testing::makeFrame;
using lunavel::testing::messageOf;
using lunavel::testing::TempFile;

std::unique_ptr<Smooth> engineWith(int32_t delayNum, const std::string& tuningPath) {
    EngineOptions options;
    options.tuningPath = tuningPath;
    const AlgoInfo info{delayNum, 0, 0};
    return std::make_unique<Smooth>(&info, options);
}

// A subject standing at (x, y) with a pixel of tracker jitter.
SmoothInfo standing(int64_t frameIndex, float x, float y) {
    const float jitter = static_cast<float>(frameIndex % 3) - 1.0f;
    return makeFrame(frameIndex, x + jitter, y - jitter);
}

bool samePoint(const Point2f& a, const Point2f& b) { return a.x == b.x && a.y == b.y; }

double distance(const Point2f& a, float x, float y) {
    return std::hypot(static_cast<double>(a.x) - x, static_cast<double>(a.y) - y);
}

struct Runs {
    std::vector<Point2f> before;  // results before the frame without subject
    std::vector<Point2f> after;
};

// Twelve frames of a face at one place, a frame without it, twelve frames of it somewhere else.
Runs lostAndFoundElsewhere(Smooth& engine) {
    Runs runs;
    int64_t frame = 0;
    for (int k = 0; k < 12; ++k, ++frame) {
        SmoothOutput out{};
        const SmoothInfo info = standing(frame, 500.0f, 300.0f);
        EXPECT_EQ(engine.getSmoothCropWindow(&info, &out), 0);
        if (out.isResultValid) {
            runs.before.push_back(out.cropCenter);
        }
    }
    SmoothOutput lost{};
    const SmoothInfo none = makeFrame(frame++, 0.0f, 0.0f);
    EXPECT_EQ(engine.getSmoothCropWindow(&none, &lost), -1);
    for (int k = 0; k < 12; ++k, ++frame) {
        SmoothOutput out{};
        const SmoothInfo info = standing(frame, 1200.0f, 700.0f);
        EXPECT_EQ(engine.getSmoothCropWindow(&info, &out), 0);
        if (out.isResultValid) {
            runs.after.push_back(out.cropCenter);
        }
    }
    return runs;
}

const char* const kCleanStart = "<Smooth><resetOnLost>1</resetOnLost></Smooth>";

TEST(CleanStart, TheRunAfterAGapStartsFromItsOwnFrames) {
    for (const int32_t delayNum : {0, 1, 2}) {
        SCOPED_TRACE("delayNum " + std::to_string(delayNum));
        const TempFile file(kCleanStart);
        const auto engine = engineWith(delayNum, file.path());
        const Runs runs = lostAndFoundElsewhere(*engine);
        const Point2f held = runs.before.back();
        ASSERT_EQ(runs.after.size(), static_cast<std::size_t>(12 - delayNum));
        for (std::size_t r = 0; r < runs.after.size(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_LT(distance(runs.after[r], 1200.0f, 700.0f), 1.5);
        }
        // The first filtered result continues from the result before it, the run's own warm-up mean.
        const std::size_t firstFiltered = static_cast<std::size_t>(engine->view().bufferLen - 1 - delayNum);
        EXPECT_TRUE(samePoint(runs.after[firstFiltered], runs.after[firstFiltered - 1]));
        EXPECT_FALSE(samePoint(runs.after[firstFiltered], held));
    }
}

TEST(CleanStart, WithoutItTheFilterGoesBackToThePointHeldBeforeTheGap) {
    const TempFile zero("<Smooth><resetOnLost>0</resetOnLost></Smooth>");
    const TempFile two("<Smooth><resetOnLost>2</resetOnLost></Smooth>");
    const TempFile minusOne("<Smooth><resetOnLost>-1</resetOnLost></Smooth>");
    const TempFile words("<Smooth><resetOnLost>yes</resetOnLost></Smooth>");
    for (const std::string& path :
         {std::string(kNoTuningFile), zero.path(), two.path(), minusOne.path(), words.path()}) {
        for (const int32_t delayNum : {0, 2}) {
            SCOPED_TRACE(path + ", delayNum " + std::to_string(delayNum));
            const auto engine = engineWith(delayNum, path);
            const Runs runs = lostAndFoundElsewhere(*engine);
            const std::size_t firstFiltered = static_cast<std::size_t>(engine->view().bufferLen - 1 - delayNum);
            // 830 px from the subject, held from before the gap.
            EXPECT_TRUE(samePoint(runs.after[firstFiltered], runs.before.back()));
            EXPECT_GT(distance(runs.after.back(), 1200.0f, 700.0f), 800.0);
        }
    }
}

TEST(CleanStart, TheLostFrameResetsTheFilterSilently) {
    const TempFile file(kCleanStart);
    const auto engine = engineWith(0, file.path());
    for (int64_t frame = 0; frame < 8; ++frame) {
        SmoothOutput out{};
        const SmoothInfo info = standing(frame, 500.0f, 300.0f);
        engine->getSmoothCropWindow(&info, &out);
    }
    const auto& filter = static_cast<const GaussianFilter&>(engine->trajectoryFilter());
    ASSERT_FALSE(filter.lastOutput().x < 0.0f);

    LogCapture capture;
    SmoothOutput out{};
    const SmoothInfo none = makeFrame(8, 0.0f, 0.0f);
    EXPECT_EQ(engine->getSmoothCropWindow(&none, &out), -1);
    EXPECT_EQ(filter.lastOutput().x, -1.0f);
    EXPECT_EQ(filter.lastOutput().y, -1.0f);
    EXPECT_TRUE(filter.isStatic());
    EXPECT_FALSE(filter.ramp().isActive());
    EXPECT_EQ(engine->frames().size(), 0u);
    EXPECT_EQ(engine->outputCursor(), 0);
    // The same two lines as without it: no "Smooth reset." from the engine.
    const std::vector<std::string> texts = capture.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(functionOf(texts[0]), "checkSmoothInfo");
    EXPECT_EQ(messageOf(texts[1]), "[getSmoothCropWindow] Invalid input, reset smooth status");
}

}  // namespace
