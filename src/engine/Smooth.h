// The smoothing engine: the one implementation of SmoothInterface.
#ifndef LUNAVEL_SMOOTH_H
#define LUNAVEL_SMOOTH_H

#include <tinyxml2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "SmoothAlgo.h"
#include "diagnostics/CsvDumper.h"
#include "engine/FrameQueue.h"
#include "filters/Filter.h"

namespace lunavel {

// The tuning file that every engine built through the exported functions reads.
inline constexpr const char* kTuningFilePath = "/odm/etc/camera/smooth/pq_smooth.xml";

// How an engine is built. The exported functions always use the defaults; tests
// and tools hand in another tuning file or switch the recorder on.
struct EngineOptions {
    std::string tuningPath = kTuningFilePath;
    bool recorderEnabled = false;
    // Replaces the tuning's dumpFilePath as the recorder's folder when set.
    std::optional<std::string> recorderFolder;
};

class Smooth : public SmoothInterface {
public:
    // Callers check the AlgoInfo first (isBuildable).
    Smooth(const AlgoInfo* algoInfo, const EngineOptions& options);
    ~Smooth() override = default;

    Smooth(const Smooth&) = delete;
    Smooth& operator=(const Smooth&) = delete;

    int32_t getSmoothCropWindow(const SmoothInfo* smoothInfo, SmoothOutput* smoothOutput) override;
    int32_t reset() override;

    // An engine is built only for a delayNum of 0 or more whose 2 x delayNum + 1 fits int32.
    static bool isBuildable(const AlgoInfo* algoInfo);
    // False when its buffer could not be allocated: it then has no filter and no recorder,
    // and createSmooth hands out no such engine.
    bool isComplete() const { return filter != nullptr; }

    // Read-only views for tests and tools.
    const AlgoInfo& creationInfo() const { return algoInfo; }
    int32_t bufferLength() const { return bufferLen; }
    int32_t bufferLenDelay() const { return BufferLen_delay; }
    int32_t bufferLenNoDelay() const { return BufferLen_noDelay; }
    float staticThreshold() const { return staticThres; }
    float distanceThreshold() const { return distanceThres; }
    double tunedSigma() const { return sigma; }
    int32_t outputCoordinateType() const { return outputCoordType; }
    const std::string& dumpFolder() const { return dumpFilePath; }
    float tunedHoldRadius() const { return holdRadius; }
    int32_t tunedResetOnLost() const { return resetOnLost; }
    int32_t outputCursor() const { return curItemIdx; }
    const FrameQueue& frames() const { return buffer; }
    const Filter& trajectoryFilter() const { return *filter; }
    const CsvDumper& recorder() const { return *dumper; }

private:
    int32_t checkAlgoInfo(const AlgoInfo& info);
    int32_t checkSmoothInfo(const SmoothInfo& info);
    void readConfigFromXML(const std::string& path);
    // Copies the record to use into a new item at the back of the buffer and maps it.
    BufferItem& appendFrame(const SmoothInfo& hostInfo);
    Point2f warmUpMean() const;

    AlgoInfo algoInfo;
    tinyxml2::XMLDocument xmlDoc;
    int32_t BufferLen_delay = 0;
    int32_t BufferLen_noDelay = 0;
    float staticThres = 0.0f;
    float distanceThres = 0.0f;
    double sigma = 0.0;
    int32_t outputCoordType = 0;
    std::string dumpFilePath;
    // Opt-in: the held window's dead zone in EIS output px (> 0 is on), and the clean start (1 is on).
    float holdRadius = 0.0f;
    int32_t resetOnLost = 0;
    std::unique_ptr<CsvDumper> dumper;
    int32_t bufferLen = 0;
    int32_t curItemIdx = 0;
    std::unique_ptr<Filter> filter;
    FrameQueue buffer;
    // Built once so that the per-frame rows allocate no key.
    const std::string originalKey;
    const std::string smoothedKey;
};

// The factory behind createSmoothAlgo: null when the AlgoInfo is refused.
std::unique_ptr<SmoothInterface> createSmooth(const AlgoInfo* algoInfo);
std::unique_ptr<SmoothInterface> createSmooth(const AlgoInfo* algoInfo, const EngineOptions& options);

// Buffer length the engine uses for a tuned length and delay: never below delayNum + 2.
int32_t effectiveBufferLength(int32_t tunedLength, int32_t delayNum);

}  // namespace lunavel

#endif  // LUNAVEL_SMOOTH_H
