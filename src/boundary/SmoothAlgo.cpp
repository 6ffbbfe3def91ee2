// The library's three exported entry points.
#include "SmoothAlgo.h"

#include <memory>
#include <utility>

#include "diagnostics/PrintLog.h"
#include "engine/Smooth.h"

// An exception must not cross into the C host: each entry point turns one into its failure value.
// Built without exceptions (as some platform builds are), the bodies run unguarded.
#if defined(__cpp_exceptions) || defined(__EXCEPTIONS)
#define LUNAVEL_TRY try
#define LUNAVEL_CATCH_ALL catch (...)
#else
#define LUNAVEL_TRY if (true)
#define LUNAVEL_CATCH_ALL else
#endif

extern "C" {

LUNAVEL_EXPORT int32_t createSmoothAlgo(SmoothHandle* smoothHandle, const AlgoInfo* algoInfo) {
    LUNAVEL_LOGI_TEXT(lunavel::logfmt::kStartCreating);
    if (smoothHandle == nullptr) {
        LUNAVEL_LOGI_TEXT(lunavel::logfmt::kCreateWithoutHandle);
        return -1;
    }
    std::unique_ptr<SmoothInterface> engine;
    LUNAVEL_TRY { engine = lunavel::createSmooth(algoInfo); }
    LUNAVEL_CATCH_ALL {
        // Out of memory part-way through: the same outcome as a refused creation.
        engine.reset();
    }
    // The old engine goes only once the new one is in place.
    smoothHandle->smooth = std::move(engine);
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
    LUNAVEL_TRY { return smoothHandle->smooth->getSmoothCropWindow(smoothInfo, smoothOutput) == 0 ? 0 : -1; }
    LUNAVEL_CATCH_ALL { return -1; }
}

LUNAVEL_EXPORT int32_t reset(SmoothHandle* smoothHandle) {
    if (smoothHandle == nullptr || !smoothHandle->smooth) {
        return -1;
    }
    LUNAVEL_TRY { return smoothHandle->smooth->reset() == 0 ? 0 : -1; }
    LUNAVEL_CATCH_ALL { return -1; }
}

}  // extern "C"
