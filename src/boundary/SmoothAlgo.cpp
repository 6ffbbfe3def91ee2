// The library's three exported entry points.
#include "SmoothAlgo.h"

#include "diagnostics/PrintLog.h"
#include "engine/Smooth.h"

extern "C" {

LUNAVEL_EXPORT int32_t createSmoothAlgo(SmoothHandle* smoothHandle, const AlgoInfo* algoInfo) {
    LUNAVEL_LOGI_TEXT(lunavel::logfmt::kStartCreating);
    if (smoothHandle == nullptr) {
        LUNAVEL_LOGI_TEXT(lunavel::logfmt::kCreateWithoutHandle);
        return -1;
    }
    // The old engine goes only once the new one is in place.
    smoothHandle->smooth = lunavel::createSmooth(algoInfo);
    if (!smoothHandle->smooth) {
        LUNAVEL_LOGI_TEXT(lunavel::logfmt::kCreateFailed);
        return -1;
    }
    return 0;
}

LUNAVEL_EXPORT int32_t getSmoothCropWindow(SmoothHandle* smoothHandle, const SmoothInfo* smoothInfo,
                                           SmoothOutput* smoothOutput) {
    if (smoothHandle == nullptr || !smoothHandle->smooth) {
        LUNAVEL_LOGI_TEXT(lunavel::logfmt::kCallWithoutEngine);
        return -1;
    }
    return smoothHandle->smooth->getSmoothCropWindow(smoothInfo, smoothOutput) == 0 ? 0 : -1;
}

LUNAVEL_EXPORT int32_t reset(SmoothHandle* smoothHandle) {
    if (smoothHandle == nullptr || !smoothHandle->smooth) {
        return -1;
    }
    return smoothHandle->smooth->reset() == 0 ? 0 : -1;
}

}  // extern "C"
