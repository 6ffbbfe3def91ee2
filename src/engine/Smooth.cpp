/*
 * Builds an engine, resets it and exposes its state for reading. Construction goes from tuning to
 * buffer length to buffer, filter and recorder, each step using what the earlier ones produced.
 * createSmooth guards both ends: it checks the parameters before the constructor dereferences
 * them, and discards an engine whose buffer could not be allocated.
 */
#include "engine/Smooth.h"

#include <limits>

#include "common/ToInt32.h"
#include "diagnostics/PrintLog.h"
#include "filters/GaussianFilter.h"

namespace lunavel {

namespace {

// This is 1073741823, the largest delay for which 2 x delay + 1 still fits: it gives exactly
// 2147483647.
constexpr int32_t kLargestDelay = (std::numeric_limits<int32_t>::max() - 1) / 2;

}  // namespace

bool Smooth::isBuildable(const AlgoInfo* info) {
    return info != nullptr && info->delayNum >= 0 && info->delayNum <= kLargestDelay;
}

Smooth::Smooth(const AlgoInfo* info, const EngineOptions& options)
    : algoInfo(*info),
      xmlDoc(true, tinyxml2::PRESERVE_WHITESPACE),
      originalKey("trajectory_original"),
      smoothedKey("trajectory_smoothed") {
    LUNAVEL_LOGI(logfmt::kBuildTime, __DATE__, __TIME__);
    checkAlgoInfo(algoInfo);
    buffer.clear();
    curItemIdx = 0;
    readConfigFromXML(options);
    frameLines = options.frameLines;

    // The length depends on the tuning, so readConfigFromXML has to run before this.
    bufferLen = tuning.bufferLength(algoInfo.delayNum);
    if (!buffer.allocate(static_cast<std::size_t>(bufferLen))) {
        // No memory for the history: the engine stays incomplete and createSmooth refuses it.
        return;
    }

    // The filter is built only after the allocation succeeded, because isComplete takes a non-null
    // filter as the sign of a usable engine.
    filter = buildTrajectoryFilter(algoInfo.delayNum, bufferLen, tuning);

    dumper = std::make_unique<CsvDumper>(options.recorderEnabled,
                                         options.recorderFolder ? *options.recorderFolder : tuning.dumpFilePath);
    dumper->addFile(originalKey, "original x,original y");
    dumper->addFile(smoothedKey, "smoothed x,smoothed y");
}

std::unique_ptr<Filter> buildTrajectoryFilter(int32_t delayNum, int32_t bufferLen, const Tuning& tuning) {
    // For delayNum 2 and bufferLen 5 this is -2, so the offsets run from -2 to 2, one for each
    // buffered frame. A sigma of 2.9 is passed on as 2.
    const int32_t startIdx = static_cast<int32_t>(static_cast<int64_t>(delayNum) - bufferLen + 1);
    return std::make_unique<GaussianFilter>(startIdx, delayNum, truncateToInt32(tuning.sigma), tuning.staticThres,
                                            tuning.holdRadius, tuning.trendSmoothing, tuning.followExit);
}

SmoothView Smooth::view() const {
    // After a full buffer's drop the cursor has moved back with the frames, so the output frame is always
    // the one just before the cursor.
    const BufferItem* outputItem = curItemIdx > 0 ? &buffer[static_cast<std::size_t>(curItemIdx - 1)] : nullptr;
    return SmoothView{algoInfo, tuning, bufferLen, buffer.empty() ? nullptr : &buffer.back(), outputItem};
}

int32_t Smooth::checkAlgoInfo(const AlgoInfo& info) {
    LUNAVEL_LOGI(logfmt::kAlgoInfo, info.delayNum, info.platform, info.streamType);
    return 0;
}

// The filter is reset here whatever resetOnLost says, unlike after a lost frame. Tuning and
// recorder files stay as they are, and the delay starts over.
int32_t Smooth::reset() {
    LUNAVEL_LOGI_TEXT(logfmt::kReset);
    buffer.clear();
    curItemIdx = 0;
    return filter->reset();
}

std::unique_ptr<SmoothInterface> createSmooth(const AlgoInfo* algoInfo, const EngineOptions& options) {
    if (!Smooth::isBuildable(algoInfo)) {
        return nullptr;
    }
    auto engine = std::make_unique<Smooth>(algoInfo, options);
    if (!engine->isComplete()) {
        return nullptr;
    }
    return engine;
}

// Default options mean the tuning file at kTuningFilePath, no recorder and per-frame lines on.
std::unique_ptr<SmoothInterface> createSmooth(const AlgoInfo* algoInfo) {
    return createSmooth(algoInfo, EngineOptions{});
}

}  // namespace lunavel
