// Fitting the returned crop window into the output image.
#include "engine/FitToOutImageBound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/LogCapture.h"

namespace {

using lunavel::fitToOutImageBound;
using lunavel::testing::LogCapture;
using lunavel::testing::messageOf;

// The default input width of 2304 is 1.2 times the 1920 of the landscape image, which gives the
// rescaled case below its factor.
BufferItem outputImage(int32_t width, int32_t height, int32_t eisInputWidth = 2304) {
    BufferItem item{};
    item.smoothInfo.eisInfo.eisInputWidth = eisInputWidth;
    item.smoothInfo.eisInfo.eisOutputWidth = width;
    item.smoothInfo.eisInfo.eisOutputHeight = height;
    return item;
}

// The valid flag and the frame index 77 are set to values other than zero so that the test can
// tell that fitting leaves them alone.
SmoothOutput window(float x, float y, int32_t width, int32_t height) {
    SmoothOutput output{};
    output.isResultValid = true;
    output.frameIndex = 77;
    output.cropCenter = Point2f{x, y};
    output.cropWindowWidth = width;
    output.cropWindowHeight = height;
    return output;
}

TEST(FitToOutImageBound, LimitsShapesAndPlacesTheWindow) {
    struct Case {
        const char* name;
        BufferItem image;
        int32_t coordType;
        SmoothOutput in;
        SmoothOutput out;
    };
    // The same function is tried with both orientations because the shape step uses the long and
    // short side of the output, whichever way round it is.
    const BufferItem landscape = outputImage(1920, 1080);
    const BufferItem portrait = outputImage(1080, 1920);
    // The size is limited to the image first, then the smaller side is recomputed and cut to a
    // whole number: 400x300 becomes 400 x 400*1080/1920 = 225, and 300x600 becomes 337x600 from
    // 337.5. The centre is then kept half a window from the edges, so (100, 100) moves to (200,
    // 112.5). Coordinate 1 first multiplies by 2304/1920 = 1.2. On the portrait output the
    // recomputed width 1777 exceeds 1080 and is not limited again; the upper bound 1080 - 888.5 =
    // 191.5 then wins over the lower bound 888.5.
    const Case cases[] = {
        {"near the top left", landscape, 0, window(100, 100, 400, 300), window(200, 112.5f, 400, 225)},
        {"near the bottom right", landscape, 0, window(1900, 1000, 400, 300), window(1720, 967.5f, 400, 225)},
        {"larger than the image", landscape, 0, window(1000, 500, 2400, 1500), window(960, 540, 1920, 1080)},
        {"tall", landscape, 0, window(1000, 500, 300, 600), window(1000, 500, 337, 600)},
        {"square", landscape, 0, window(1000, 500, 600, 600), window(1000, 500, 600, 337)},
        {"tall and limited", landscape, 0, window(1000, 500, 1000, 1080), window(1000, 540, 607, 1080)},
        {"negative width", landscape, 0, window(1000, 500, -50, 300), window(1000, 500, 168, 300)},
        {"rescaled", landscape, 1, window(1000, 500, 400, 300), window(1200, 600, 480, 270)},
        {"coordinate 2 is not a rescale", landscape, 2, window(1000, 500, 400, 300), window(1000, 500, 400, 225)},
        {"tall on a portrait output", portrait, 0, window(500, 900, 300, 1000), window(191.5f, 900, 1777, 1000)},
        {"wide on a portrait output", portrait, 0, window(500, 900, 600, 300), window(500, 900, 600, 1066)},
        {"no output image", outputImage(0, 0), 0, window(100, 100, 400, 300), window(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The function changes its argument in place, so each case works on a copy.
        SmoothOutput output = c.in;
        fitToOutImageBound(c.coordType, c.image, output);
        EXPECT_FLOAT_EQ(output.cropCenter.x, c.out.cropCenter.x);
        EXPECT_FLOAT_EQ(output.cropCenter.y, c.out.cropCenter.y);
        EXPECT_EQ(output.cropWindowWidth, c.out.cropWindowWidth);
        EXPECT_EQ(output.cropWindowHeight, c.out.cropWindowHeight);
        EXPECT_TRUE(output.isResultValid);
        EXPECT_EQ(output.frameIndex, 77);
    }
}

// Comparisons with NaN are false, so the outcome depends on how the bounds are applied. The centre
// must land on the lower bound, 400/2 = 200, and not stay NaN, while y = 500 already lies between
// 112.5 and 967.5 and is kept.
TEST(FitToOutImageBound, ANotANumberCentreGoesToTheHalfSize) {
    SmoothOutput output = window(std::nanf(""), 500, 400, 300);
    fitToOutImageBound(0, outputImage(1920, 1080), output);
    EXPECT_EQ(output.cropCenter.x, 200.0f);
    EXPECT_EQ(output.cropCenter.y, 500.0f);
}

TEST(FitToOutImageBound, LogsTheCentreBeforeItIsMoved) {
    const struct {
        BufferItem image;
        const char* line;
    } cases[] = {
        {outputImage(1920, 1080),
         "[fitToOutImageBoud] centerPoint.x: 100.000000, centerPoint.y: 100.000000 cropWidthHalf: 200.000000, "
         "cropHeightHalf: 112.500000, outWidth: 1920.000000, outHeight: 1080.000000"},
        {outputImage(1920, 0),
         "[fitToOutImageBoud] centerPoint.x: 100.000000, centerPoint.y: 100.000000 cropWidthHalf: 200.000000, "
         "cropHeightHalf: 0.000000, outWidth: 1920.000000, outHeight: 0.000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture capture;
        SmoothOutput output = window(100, 100, 400, 300);
        fitToOutImageBound(0, c.image, output);
        ASSERT_EQ(capture.texts().size(), 1u);
        EXPECT_EQ(messageOf(capture.texts()[0]), c.line);
    }
}

}  // namespace
