/*
 * Turns a smoothed centre and a crop size into a window of the EIS output image. The size is
 * settled first, because the limits for the centre depend on half of it. Rescaling to the input
 * grid comes last, since all the limits are in output pixels.
 */
#include "engine/FitToOutImageBound.h"

#include <algorithm>

#include "common/ToInt32.h"
#include "diagnostics/PrintLog.h"

namespace lunavel {

float outputScale(int32_t outputCoordType, const EisInfo& eis) {
    if (outputCoordType != 1) {
        return 1.0f;
    }
    return static_cast<float>(eis.eisInputWidth) / static_cast<float>(eis.eisOutputWidth);
}

void fitToOutImageBound(int32_t outputCoordType, const BufferItem& bufferItem, SmoothOutput& smoothOutput,
                        bool logged) {
    const EisInfo& eis = bufferItem.smoothInfo.eisInfo;
    const float outWidth = static_cast<float>(eis.eisOutputWidth);
    const float outHeight = static_cast<float>(eis.eisOutputHeight);

    int32_t width = truncateToInt32(std::min(outWidth, static_cast<float>(smoothOutput.cropWindowWidth)));
    int32_t height = truncateToInt32(std::min(outHeight, static_cast<float>(smoothOutput.cropWindowHeight)));

    const float aspect = outWidth / outHeight;
    if (height > width) {
        width = truncateToInt32(static_cast<float>(height) / aspect);
    } else {
        // With a 2000x1000 output the aspect is 2, so a requested 800x500 crop becomes 800x400.
        height = truncateToInt32(static_cast<float>(width) / aspect);
    }
    smoothOutput.cropWindowWidth = width;
    smoothOutput.cropWindowHeight = height;

    const float cropWidthHalf = static_cast<float>(width) * 0.5f;
    const float cropHeightHalf = static_cast<float>(height) * 0.5f;
    float x = smoothOutput.cropCenter.x;
    float y = smoothOutput.cropCenter.y;
    if (logged) {
        // The line shows the centre before it is moved but the half sizes after fitting.
        LUNAVEL_LOGI(logfmt::kFitting, static_cast<double>(x), static_cast<double>(y),
                     static_cast<double>(cropWidthHalf), static_cast<double>(cropHeightHalf),
                     static_cast<double>(outWidth), static_cast<double>(outHeight));
    }

    // The comparisons are negated so that a NaN centre, which fails every comparison, also ends up
    // on a limit. With outWidth 2000 and a width of 800, x is kept within 400 to 1600, so 100
    // becomes 400.
    if (!(x > cropWidthHalf)) {
        x = cropWidthHalf;
    }
    if (!((outWidth - cropWidthHalf) > x)) {
        x = outWidth - cropWidthHalf;
    }
    if (!(y > cropHeightHalf)) {
        y = cropHeightHalf;
    }
    if (!((outHeight - cropHeightHalf) > y)) {
        y = outHeight - cropHeightHalf;
    }
    smoothOutput.cropCenter = Point2f{x, y};

    if (outputCoordType == 1) {
        // Both axes use the width ratio, which keeps the window's shape. An input width of 2500
        // over an output width of 2000 gives 1.25: a centre x of 400 becomes 500 and a width of
        // 800 becomes 1000.
        const float k = outputScale(outputCoordType, eis);
        smoothOutput.cropCenter = Point2f{x * k, y * k};
        smoothOutput.cropWindowWidth = truncateToInt32(static_cast<float>(width) * k);
        smoothOutput.cropWindowHeight = truncateToInt32(static_cast<float>(height) * k);
    }
}

}  // namespace lunavel
