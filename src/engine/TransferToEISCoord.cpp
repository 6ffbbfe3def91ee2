/*
 * Places a tracked centre in EIS output pixels by a fixed chain: scale to the EIS input size, turn
 * by the rotation code, then subtract the crop margin and the summed corner shifts. The size check
 * comes first, so a refused item is left as it was. The tracking centre itself is only read.
 */
#include "engine/TransferToEISCoord.h"

#include <cstdint>

#include "common/ToInt32.h"
#include "diagnostics/PrintLog.h"

namespace lunavel {

bool transferToEISCoord(BufferItem& bufferItem, bool rescaleCrop, bool logged) {
    const EisInfo& eis = bufferItem.smoothInfo.eisInfo;
    TrackingInfo& tracking = bufferItem.smoothInfo.trackingInfo;

    if (eis.eisInputWidth < tracking.trackingInputWidth || eis.eisInputHeight < tracking.trackingInputHeight ||
        tracking.trackingInputWidth <= 0 || tracking.trackingInputHeight <= 0) {
        LUNAVEL_LOGE(logfmt::kMappingRefused, eis.eisInputWidth, eis.eisInputHeight, tracking.trackingInputWidth,
                     tracking.trackingInputHeight);
        return false;
    }

    // The width ratio serves both axes. With an input 1920 wide and tracking 960 wide it is 2, so
    // (100, 50) becomes (200, 100).
    const float scale = static_cast<float>(eis.eisInputWidth) / static_cast<float>(tracking.trackingInputWidth);
    float x = tracking.centerPoint.x * scale;
    float y = tracking.centerPoint.y * scale;
    if (rescaleCrop) {
        const int32_t width = truncateToInt32(static_cast<float>(tracking.cropWindowWidth) * scale);
        const int32_t height = truncateToInt32(static_cast<float>(tracking.cropWindowHeight) * scale);
        // Written in place, so a second call on the same item with rescaleCrop set scales the size
        // again.
        tracking.cropWindowWidth = width;
        tracking.cropWindowHeight = height;
    }

    const float inputWidth = static_cast<float>(eis.eisInputWidth);
    const float inputHeight = static_cast<float>(eis.eisInputHeight);
    const float scaledX = x;
    const float scaledY = y;
    // For a 1920 x 1080 input and a scaled point of (200, 100), case 1 gives (1820, 200), case 2
    // (1720, 980) and case 3 (100, 880).
    switch (tracking.rotation) {
        case 1:
            x = inputWidth - scaledY;
            y = scaledX;
            break;
        case 2:
            x = inputWidth - scaledX;
            y = inputHeight - scaledY;
            break;
        case 3:
            x = scaledY;
            y = inputHeight - scaledX;
            break;
        default: break;
    }

    float shiftX = 0.0f;
    float shiftY = 0.0f;
    for (const Point2f& corner : eis.cornerPointsDiff) {
        shiftX = shiftX + corner.x;
        shiftY = shiftY + corner.y;
    }
    // Differences in 64-bit integers, halved exactly: an odd difference is a half-pixel shift.
    const float marginX =
        static_cast<float>(static_cast<int64_t>(eis.eisInputWidth) - static_cast<int64_t>(eis.eisOutputWidth)) / 2.0f;
    const float marginY =
        static_cast<float>(static_cast<int64_t>(eis.eisInputHeight) - static_cast<int64_t>(eis.eisOutputHeight)) / 2.0f;
    // A 1600 x 900 output has margins of 160 and 90, so (1720, 980) lands on (1560, 890) before
    // the corner shifts.
    bufferItem.centerPoint.x = x - marginX - shiftX;
    bufferItem.centerPoint.y = y - marginY - shiftY;

    if (logged) {
        LUNAVEL_LOGI(logfmt::kMapped, static_cast<double>(bufferItem.centerPoint.x),
                     static_cast<double>(bufferItem.centerPoint.y), tracking.cropWindowHeight,
                     tracking.cropWindowWidth);
    }
    return true;
}

}  // namespace lunavel
