/*
 * Runs one frame through the engine: the record is checked, appended to the history and mapped,
 * and once enough later frames are buffered an older frame's centre is smoothed and fitted into
 * the output image. Results therefore trail the input by delayNum frames. `buffer` and curItemIdx
 * carry the state between calls and have to change together, since the cursor is an index into the
 * buffer.
 */
#include <chrono>

#include "diagnostics/PrintLog.h"
#include "engine/FitToOutImageBound.h"
#include "engine/Smooth.h"
#include "engine/TransferToEISCoord.h"

namespace lunavel {

int32_t Smooth::checkSmoothInfo(const SmoothInfo& info) {
    const EisInfo& eis = info.eisInfo;
    const TrackingInfo& tracking = info.trackingInfo;
    if (frameLines) {
        LUNAVEL_LOGI(logfmt::kFrameRecord, static_cast<long long>(info.frameIndex), eis.eisInputWidth,
                     eis.eisInputHeight, eis.eisOutputWidth, eis.eisOutputHeight,
                     static_cast<double>(eis.cornerPointsDiff[0].x), static_cast<double>(eis.cornerPointsDiff[0].y),
                     static_cast<double>(eis.cornerPointsDiff[1].x), static_cast<double>(eis.cornerPointsDiff[1].y),
                     static_cast<double>(eis.cornerPointsDiff[2].x), static_cast<double>(eis.cornerPointsDiff[2].y),
                     static_cast<double>(eis.cornerPointsDiff[3].x), static_cast<double>(eis.cornerPointsDiff[3].y),
                     tracking.rotation, static_cast<double>(tracking.centerPoint.x),
                     static_cast<double>(tracking.centerPoint.y), tracking.trackingInputWidth,
                     tracking.trackingInputHeight, tracking.cropWindowWidth, tracking.cropWindowHeight,
                     info.recordStatus);
    }
    // Only a centre with both coordinates zero counts as lost; (0, 5) is accepted.
    if (tracking.centerPoint.x == 0.0f && tracking.centerPoint.y == 0.0f) {
        return -1;
    }
    return 0;
}

BufferItem& Smooth::appendFrame(const SmoothInfo& hostInfo) {
    // The ring keeps items in place, so the newest stays valid while the new slot is filled.
    const BufferItem* newest = buffer.empty() ? nullptr : &buffer.back();
    // A repeat needs a buffered frame to copy, so the first frame after the history was emptied
    // uses the host's record even with recordStatus 0. The whole record is copied, frameIndex
    // included.
    const bool repeat = algoInfo.streamType == 1 && hostInfo.recordStatus == 0 && newest != nullptr;
    BufferItem& item = buffer.appendSlot();
    item.smoothInfo = repeat ? newest->smoothInfo : hostInfo;
    item.smoothedPoint = Point2f{-1.0f, -1.0f};
    // What a refused mapping leaves in place: the newest buffered centre, else the tracker's.
    item.centerPoint = newest != nullptr ? newest->centerPoint : hostInfo.trackingInfo.centerPoint;
    // A repeated record already carries its scaled crop size.
    transferToEISCoord(item, !repeat, frameLines);
    return item;
}

// Averages every buffered centre, including those after the output frame: x values of 100, 110 and
// 120 give 110. The buffer must not be empty, which the delayNum check in getSmoothCropWindow
// ensures before the call.
Point2f Smooth::warmUpMean() const {
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        sumX = sumX + buffer[i].centerPoint.x;
        sumY = sumY + buffer[i].centerPoint.y;
    }
    const float count = static_cast<float>(buffer.size());
    return Point2f{sumX / count, sumY / count};
}

int32_t Smooth::getSmoothCropWindow(const SmoothInfo* smoothInfo, SmoothOutput* smoothOutput) {
    const auto start = frameLines ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    if (smoothInfo == nullptr) {
        LUNAVEL_LOGI_TEXT(logfmt::kNoFrameRecord);
        return -1;
    }
    if (smoothOutput == nullptr) {
        LUNAVEL_LOGI_TEXT(logfmt::kNoOutputRecord);
        return -1;
    }
    if (checkSmoothInfo(*smoothInfo) != 0) {
        // Clearing the history restarts the delay as well: the next delayNum accepted frames give
        // no result. smoothOutput is left untouched on this path, so the caller has to go by the
        // return value.
        buffer.clear();
        curItemIdx = 0;
        if (tuning.resetOnLost == 1) {
            // The next run starts from its own frames, not from the point held before the gap.
            filter->reset();
        }
        if (frameLines) {
            LUNAVEL_LOGI_TEXT(logfmt::kInvalidInput);
        }
        return -1;
    }

    const BufferItem& item = appendFrame(*smoothInfo);
    const double original[2] = {static_cast<double>(item.centerPoint.x), static_cast<double>(item.centerPoint.y)};
    dumper->writeRow(originalKey, original, 2);

    // With delayNum 2 the first two frames return 0 with isResultValid false and the other output
    // fields unwritten; the third frame yields the result for the first.
    if (buffer.size() <= static_cast<std::size_t>(algoInfo.delayNum)) {
        smoothOutput->isResultValid = false;
        return 0;
    }

    smoothOutput->isResultValid = true;
    if (frameLines) {
        LUNAVEL_LOGI(logfmt::kCursor, curItemIdx);
    }
    // The output item is delayNum places before the newest. With delayNum 2 and bufferLen 5, the
    // cursor is 0, 1 and 2 for the third, fourth and fifth frames, then stays at 2 on entry
    // because each drop takes back the increment.
    BufferItem& outputItem = buffer[static_cast<std::size_t>(curItemIdx)];
    ++curItemIdx;

    const bool windowFull = buffer.size() >= static_cast<std::size_t>(bufferLen);
    const Point2f smoothed = windowFull ? filter->apply(buffer) : warmUpMean();

    smoothOutput->cropCenter = smoothed;
    // The stored point and the recorded row hold the filter's result before fitting, so they can
    // differ from the cropCenter the caller receives.
    outputItem.smoothedPoint = smoothed;
    // Size and frameIndex come from the output item, not from the record just passed in, so that
    // they belong to the same frame as the centre.
    smoothOutput->cropWindowWidth = outputItem.smoothInfo.trackingInfo.cropWindowWidth;
    smoothOutput->cropWindowHeight = outputItem.smoothInfo.trackingInfo.cropWindowHeight;
    smoothOutput->frameIndex = outputItem.smoothInfo.frameIndex;
    const double smoothedRow[2] = {static_cast<double>(smoothed.x), static_cast<double>(smoothed.y)};
    dumper->writeRow(smoothedKey, smoothedRow, 2);

    // bufferLen >= delayNum + 2 keeps the output item off the front, so the drop leaves it in place.
    if (windowFull) {
        // Dropping one frame here leaves bufferLen - 1, which makes room for the slot the next
        // call appends. The cursor steps back because every remaining frame moves down by one
        // index.
        buffer.popFront();
        --curItemIdx;
    }
    fitToOutImageBound(tuning.outputCoordType, outputItem, *smoothOutput, frameLines);
    if (!frameLines) {
        return 0;
    }

    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Nanoseconds times 1e-6 gives milliseconds: 2500000 becomes 2.5.
    const double timeCost =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) * 1e-6;
    LUNAVEL_LOGI(logfmt::kFinalOutput, smoothOutput->isResultValid ? 1 : 0,
                 static_cast<double>(smoothOutput->cropCenter.x), static_cast<double>(smoothOutput->cropCenter.y),
                 smoothOutput->cropWindowWidth, smoothOutput->cropWindowHeight, timeCost);
    return 0;
}

}  // namespace lunavel
