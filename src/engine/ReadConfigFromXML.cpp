/*
 * Settles the tuning an engine runs with and logs it. A tuning in the options wins over the file.
 * algoInfo must already be set, since readTuningFile takes delayNum, and the constructor derives
 * the buffer length from the result afterwards.
 */
#include "diagnostics/PrintLog.h"
#include "engine/Smooth.h"
#include "engine/TuningFile.h"
#include "filters/HoldRadius.h"
#include "filters/TrendFollow.h"

namespace lunavel {

void Smooth::readConfigFromXML(const EngineOptions& options) {
    tuning = options.tuning ? *options.tuning : readTuningFile(xmlDoc, options.tuningPath, algoInfo.delayNum);
    if (!tuning.fromFile) {
        return;
    }
    LUNAVEL_LOGI(logfmt::kTuning, tuning.BufferLen_delay, tuning.BufferLen_noDelay,
                 static_cast<double>(tuning.staticThres), static_cast<double>(tuning.distanceThres), tuning.sigma,
                 tuning.outputCoordType, tuning.dumpFilePath.c_str());
    // One key being on is enough to print both values, so the line may show the other key switched
    // off.
    if (holdRadiusIsOn(tuning.holdRadius) || tuning.resetOnLost == 1) {
        LUNAVEL_LOGI(logfmt::kHoldTuning, static_cast<double>(tuning.holdRadius), tuning.resetOnLost);
    }
    if (TrendFollow::isOn(tuning.trendSmoothing)) {
        LUNAVEL_LOGI(logfmt::kTrendTuning, static_cast<double>(tuning.trendSmoothing),
                     static_cast<double>(tuning.followExit));
    }
}

}  // namespace lunavel
