// Mapping a tracked centre and crop size into the stabilised grids.
#include "engine/TransferToEISCoord.h"

#include <gtest/gtest.h>

#include <string>

#include "support/Fixtures.h"
#include "support/LogCapture.h"

namespace {

using lunavel::transferToEISCoord;
using lunavel::testing::functionOf;
using lunavel::testing::LogCapture;
using lunavel::testing::makeFrame;
using lunavel::testing::messageOf;
using lunavel::testing::withGeometry;

// Fills both points with values the mapping would not produce in these cases, so a test can tell
// whether a field was written or left alone.
BufferItem itemOf(const SmoothInfo& frame) {
    BufferItem item{};
    item.smoothInfo = frame;
    item.centerPoint = Point2f{-7.0f, -7.0f};
    item.smoothedPoint = Point2f{-1.0f, -1.0f};
    return item;
}

// Tracking 1280x720 into EIS input 1920x1080 and EIS output 1728x972.
SmoothInfo scaledFrame(float x, float y, int32_t rotation) {
    // Scale 1.5, with margins of (1920 - 1728) / 2 = 96 and (1080 - 972) / 2 = 54. The odd crop of
    // 401 x 301 scales to 601.5 x 451.5 and so shows that the size is truncated, not rounded.
    SmoothInfo frame = withGeometry(makeFrame(1, x, y), 1280, 720, 1920, 1080, 1728, 972);
    frame.trackingInfo.rotation = rotation;
    frame.trackingInfo.cropWindowWidth = 401;
    frame.trackingInfo.cropWindowHeight = 301;
    return frame;
}

// The centre is scaled, turned within the EIS input and then shifted by the margins. For (100,
// 50), scaled to (150, 75), rotation 0 gives (54, 21), rotation 1 gives x = 1920 - 75 - 96 = 1749
// and y = 150 - 54 = 96, and rotation 2 gives (1674, 951). Values outside 0 to 3, such as 90, act
// like 0. Results are not clamped, so rotation 3 yields x = -21.
TEST(TransferToEISCoord, MapsCentresOfEveryRotation) {
    struct Case {
        const char* name;
        SmoothInfo frame;
        Point2f centre;
        int32_t width;
        int32_t height;
    };
    SmoothInfo corners = scaledFrame(100.0f, 50.0f, 0);
    // The corner offsets are added up and the sum is subtracted from the centre. Here it is (-1.5,
    // -0.75), which moves (54, 21) to (55.5, 21.75).
    corners.eisInfo.cornerPointsDiff[0] = Point2f{1.0f, -2.0f};
    corners.eisInfo.cornerPointsDiff[1] = Point2f{0.5f, 0.25f};
    corners.eisInfo.cornerPointsDiff[3] = Point2f{-3.0f, 1.0f};
    SmoothInfo sameCorners = scaledFrame(640.0f, 360.0f, 0);
    // Tells a sum from an average: four equal offsets add up to (4, -8) and move (864, 486) to
    // (860, 494), while an average would give (863, 488).
    for (Point2f& corner : sameCorners.eisInfo.cornerPointsDiff) {
        corner = Point2f{1.0f, -2.0f};
    }
    // One scale, taken from the widths, serves both axes: 1921 / 1280 = 1.50078125, so y is 360
    // times that minus 54, or 486.28125. The margin in x is 193 / 2 = 96.5 and keeps its half.
    SmoothInfo oddWidth = withGeometry(makeFrame(1, 640.0f, 360.0f), 1280, 720, 1921, 1080, 1728, 972);
    SmoothInfo negativeCrop = withGeometry(makeFrame(1, 10.0f, 10.0f), 1280, 720, 1920, 1080, 1920, 1080);
    // Scaled by 1.5, -3 becomes -4.5 and is cut to -4; rounding down would give -5.
    negativeCrop.trackingInfo.cropWindowWidth = -3;
    negativeCrop.trackingInfo.cropWindowHeight = 3;

    const Case cases[] = {
        {"identity",
         withGeometry(makeFrame(1, 640.0f, 360.0f), 1280, 720, 1280, 720, 1280, 720),
         {640.0f, 360.0f},
         400,
         300},
        {"rotation 0", scaledFrame(100.0f, 50.0f, 0), {54.0f, 21.0f}, 601, 451},
        {"rotation 1", scaledFrame(100.0f, 50.0f, 1), {1749.0f, 96.0f}, 601, 451},
        {"rotation 2", scaledFrame(100.0f, 50.0f, 2), {1674.0f, 951.0f}, 601, 451},
        {"rotation 3", scaledFrame(100.0f, 50.0f, 3), {-21.0f, 876.0f}, 601, 451},
        {"rotation 4", scaledFrame(100.0f, 50.0f, 4), {54.0f, 21.0f}, 601, 451},
        {"rotation -1", scaledFrame(100.0f, 50.0f, -1), {54.0f, 21.0f}, 601, 451},
        {"rotation 90", scaledFrame(100.0f, 50.0f, 90), {54.0f, 21.0f}, 601, 451},
        {"corner offsets are summed", corners, {55.5f, 21.75f}, 601, 451},
        {"four equal corner offsets", sameCorners, {860.0f, 494.0f}, 601, 451},
        {"an odd margin shifts half a pixel", oddWidth, {864.0f, 486.28125f}, 600, 450},
        {"a negative crop scales toward zero", negativeCrop, {15.0f, 15.0f}, -4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BufferItem item = itemOf(c.frame);
        EXPECT_TRUE(transferToEISCoord(item));
        EXPECT_FLOAT_EQ(item.centerPoint.x, c.centre.x);
        EXPECT_FLOAT_EQ(item.centerPoint.y, c.centre.y);
        EXPECT_EQ(item.smoothInfo.trackingInfo.cropWindowWidth, c.width);
        EXPECT_EQ(item.smoothInfo.trackingInfo.cropWindowHeight, c.height);
        // Only the crop size and the mapped centre change.
        EXPECT_EQ(item.smoothInfo.trackingInfo.centerPoint.x, c.frame.trackingInfo.centerPoint.x);
        EXPECT_EQ(item.smoothedPoint.x, -1.0f);
    }
}

// A successful mapping logs one line, written after the work is done: it holds the mapped centre
// and the scaled crop, height before width.
TEST(TransferToEISCoord, LogsTheMappedCentreAndScaledSize) {
    LogCapture capture;
    BufferItem item = itemOf(scaledFrame(100.0f, 50.0f, 1));
    transferToEISCoord(item);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].priority, 4);
    EXPECT_EQ(messageOf(capture.texts()[0]),
              "[transferToEISCoord] bufferItem.centerPoint.x: 1749.000000, bufferItem.centerPoint.y: 96.000000 "
              "bufferItem cropWindwoHeight: 451, bufferItem cropWindowWidth: 601");
}

// Either dimension alone is enough for a refusal. Zero and negative tracking sizes are refused as
// well, with the same message, although they are not larger than the EIS input.
TEST(TransferToEISCoord, RefusesATrackingInputThatDoesNotFit) {
    struct Case {
        const char* name;
        SmoothInfo frame;
        const char* line;
    };
    const Case cases[] = {
        {"heights alone", withGeometry(makeFrame(1, 5.0f, 5.0f), 1920, 1088, 1920, 1080, 1920, 1080),
         "EIS input image size less than tracking input image: EIS[1920 1080], tracking[1920 1088]"},
        {"widths", withGeometry(makeFrame(1, 5.0f, 5.0f), 1921, 1080, 1920, 1080, 1920, 1080),
         "EIS input image size less than tracking input image: EIS[1920 1080], tracking[1921 1080]"},
        {"zero tracking width", withGeometry(makeFrame(1, 5.0f, 5.0f), 0, 1080, 1920, 1080, 1920, 1080),
         "EIS input image size less than tracking input image: EIS[1920 1080], tracking[0 1080]"},
        {"zero tracking height", withGeometry(makeFrame(1, 5.0f, 5.0f), 1920, 0, 1920, 1080, 1920, 1080),
         "EIS input image size less than tracking input image: EIS[1920 1080], tracking[1920 0]"},
        {"negative tracking height", withGeometry(makeFrame(1, 5.0f, 5.0f), 1920, -1, 1920, 1080, 1920, 1080),
         "EIS input image size less than tracking input image: EIS[1920 1080], tracking[1920 -1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        BufferItem item = itemOf(c.frame);
        // The copy taken before the call shows that a refusal leaves centre and crop as they were,
        // so the caller can choose a centre of its own.
        const BufferItem before = item;
        EXPECT_FALSE(transferToEISCoord(item));
        EXPECT_EQ(item.centerPoint.x, before.centerPoint.x);
        EXPECT_EQ(item.centerPoint.y, before.centerPoint.y);
        EXPECT_EQ(item.smoothInfo.trackingInfo.cropWindowWidth, before.smoothInfo.trackingInfo.cropWindowWidth);
        EXPECT_EQ(item.smoothInfo.trackingInfo.cropWindowHeight, before.smoothInfo.trackingInfo.cropWindowHeight);
        // Just one line is expected: the line with the mapped centre must not follow a refusal.
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.lines()[0].priority, 6);
        EXPECT_EQ(functionOf(capture.texts()[0]), "transferToEISCoord");
        EXPECT_EQ(messageOf(capture.texts()[0]), c.line);
        EXPECT_EQ(capture.texts()[0].find("Lunavel LOG"), std::string::npos);
    }
}

// The centre is computed afresh from the tracker's centre, so a second mapping gives the same
// point. The crop is overwritten in place, so it grows again each time unless the second argument
// is false, which is what a frame with an already scaled crop needs.
TEST(TransferToEISCoord, MappingTwiceScalesTheCropTwiceUnlessTheCropIsKept) {
    BufferItem item = itemOf(scaledFrame(100.0f, 50.0f, 0));
    transferToEISCoord(item);
    transferToEISCoord(item);
    EXPECT_FLOAT_EQ(item.centerPoint.x, 54.0f);
    EXPECT_EQ(item.smoothInfo.trackingInfo.cropWindowWidth, 901);  // 601 x 1.5, truncated

    BufferItem kept = itemOf(scaledFrame(100.0f, 50.0f, 0));
    transferToEISCoord(kept);
    transferToEISCoord(kept, false);
    EXPECT_FLOAT_EQ(kept.centerPoint.x, 54.0f);
    EXPECT_EQ(kept.smoothInfo.trackingInfo.cropWindowWidth, 601);
    EXPECT_EQ(kept.smoothInfo.trackingInfo.cropWindowHeight, 451);
}

}  // namespace
