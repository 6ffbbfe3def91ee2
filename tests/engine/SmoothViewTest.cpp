// The read-only view tools and benchmarks take of an engine: the tuning in force and the frames of the last call.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/FitToOutImageBound.h"
#include "engine/Smooth.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"

namespace {

using lunavel::EngineOptions;
using lunavel::Smooth;
using lunavel::SmoothView;
using lunavel::testing::kNoTuningFile;
using lunavel::testing::LogCapture;
using lunavel::testing::makeFrame;
using lunavel::testing::TempFile;

std::unique_ptr<Smooth> engineWith(int32_t delayNum, const std::string& tuningPath) {
    EngineOptions options;
    options.tuningPath = tuningPath;
    const AlgoInfo info{delayNum, 3, 0};
    return std::make_unique<Smooth>(&info, options);
}

TEST(SmoothView, ShowsTheTuningInForce) {
    LogCapture quiet;
    const TempFile tuning(
        "<Smooth><smoothBufferLen><delay>2</delay><noDelay>9</noDelay></smoothBufferLen>"
        "<gaussianSigma>2.5</gaussianSigma><staticThres>7.5</staticThres><distanceThres>40</distanceThres>"
        "<coordinate>1</coordinate><dumpFilePath>/data/x/</dumpFilePath></Smooth>");
    const std::unique_ptr<Smooth> engine = engineWith(2, tuning.path());
    const SmoothView view = engine->view();  // valid while the engine lives
    EXPECT_EQ(view.algoInfo.delayNum, 2);
    EXPECT_EQ(view.algoInfo.platform, 3);
    EXPECT_EQ(view.tuning.BufferLen_delay, 2);
    EXPECT_EQ(view.tuning.BufferLen_noDelay, 9);
    // The tuned length 2 is below delayNum + 2.
    EXPECT_EQ(view.bufferLen, 4);
    EXPECT_EQ(view.tuning.sigma, 2.5);
    EXPECT_EQ(view.tuning.staticThres, 7.5f);
    EXPECT_EQ(view.tuning.distanceThres, 40.0f);
    EXPECT_EQ(view.tuning.outputCoordType, 1);
    EXPECT_EQ(view.tuning.dumpFilePath, "/data/x/");
    EXPECT_EQ(view.newestItem, nullptr);
    EXPECT_EQ(view.outputItem, nullptr);
}

// The output frame is the one the result came from, while the buffer fills and after every drop of a full one.
TEST(SmoothView, OutputItemIsTheFrameOfTheLastResult) {
    LogCapture quiet;
    for (const int32_t delayNum : {0, 1, 2, 5}) {
        SCOPED_TRACE(delayNum);
        const std::unique_ptr<Smooth> engine = engineWith(delayNum, kNoTuningFile);
        for (int64_t i = 0; i < 30; ++i) {
            SCOPED_TRACE(i);
            const float x = 900.0f + 13.0f * static_cast<float>(i % 7);
            const SmoothInfo frame = makeFrame(100 + i, x, 500.0f);
            SmoothOutput output{};
            ASSERT_EQ(engine->getSmoothCropWindow(&frame, &output), 0);
            const SmoothView view = engine->view();
            ASSERT_NE(view.newestItem, nullptr);
            EXPECT_EQ(view.newestItem->smoothInfo.frameIndex, frame.frameIndex);
            EXPECT_EQ(view.newestItem->centerPoint.x, x);
            if (!output.isResultValid) {
                EXPECT_LT(i, delayNum);
                EXPECT_EQ(view.outputItem, nullptr);
                continue;
            }
            ASSERT_NE(view.outputItem, nullptr);
            EXPECT_EQ(view.outputItem->smoothInfo.frameIndex, output.frameIndex);
            EXPECT_EQ(view.outputItem->smoothInfo.frameIndex, frame.frameIndex - delayNum);
            // Far from the image's edges the fitting leaves the smoothed centre as it is.
            EXPECT_EQ(view.outputItem->smoothedPoint.x, output.cropCenter.x);
            EXPECT_EQ(view.outputItem->smoothedPoint.y, output.cropCenter.y);
        }
        const SmoothInfo lost = makeFrame(200, 0.0f, 0.0f);
        SmoothOutput output{};
        EXPECT_EQ(engine->getSmoothCropWindow(&lost, &output), -1);
        EXPECT_EQ(engine->view().newestItem, nullptr);
        EXPECT_EQ(engine->view().outputItem, nullptr);
    }
}

TEST(OutputScale, IsTheRescaleOfTheReturnedWindows) {
    EisInfo eis{1920, 1080, 1728, 972, {}};
    EXPECT_EQ(lunavel::outputScale(0, eis), 1.0f);
    EXPECT_EQ(lunavel::outputScale(2, eis), 1.0f);
    EXPECT_EQ(lunavel::outputScale(1, eis), 1920.0f / 1728.0f);

    // A centre well inside the image comes back multiplied by exactly that factor.
    BufferItem item{};
    item.smoothInfo.eisInfo = eis;
    SmoothOutput output{};
    output.cropCenter = Point2f{800.5f, 480.25f};
    output.cropWindowWidth = 400;
    output.cropWindowHeight = 225;
    LogCapture quiet;
    lunavel::fitToOutImageBound(1, item, output);
    EXPECT_EQ(output.cropCenter.x, 800.5f * lunavel::outputScale(1, eis));
    EXPECT_EQ(output.cropCenter.y, 480.25f * lunavel::outputScale(1, eis));
}

}  // namespace
