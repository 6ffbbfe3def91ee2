// The smoothing engine: the one implementation of SmoothInterface. One engine serves one stream.
//
// Where each part of Smooth lives:
//   Smooth.cpp              construction (tuning, buffer, filter, recorder), reset, view, the factory createSmooth
//   ReadConfigFromXML.cpp   readConfigFromXML: the defaults, then the tuning file's values
//   GetSmoothCropWindow.cpp the per-frame call: checkSmoothInfo, appendFrame, warmUpMean, getSmoothCropWindow
//   TransferToEISCoord.*    the mapping of a frame's centre and crop size (a free function the engine calls)
//   FitToOutImageBound.*    the fitting of the result into the output image (likewise)
//
// A frame's road: SmoothAlgo.cpp getSmoothCropWindow (handle checked) -> Smooth::getSmoothCropWindow
// (GetSmoothCropWindow.cpp: records checked, checkSmoothInfo logs the record, a (0, 0) centre empties the history)
// -> appendFrame copies the record into the next slot of `buffer` (common/FrameQueue.h) and maps it with
// transferToEISCoord -> the recorder's "trajectory_original" row -> while `buffer` holds delayNum frames or fewer,
// no result -> else the output item is `buffer[curItemIdx]`, smoothed by warmUpMean while `buffer` is shorter than
// `bufferLen` and by `filter->apply` (filters/GaussianFilter.cpp, with filters/TransitionRamp.cpp) once it is full
// -> the "trajectory_smoothed" row -> a full buffer drops its oldest frame -> fitToOutImageBound -> "Final
// Output" line. Every log format is in diagnostics/LogFormats.h.
#ifndef LUNAVEL_SMOOTH_H
#define LUNAVEL_SMOOTH_H

#include <tinyxml2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "SmoothAlgo.h"
#include "common/FrameQueue.h"
#include "diagnostics/CsvDumper.h"
#include "engine/Tuning.h"
#include "filters/Filter.h"

namespace lunavel {

// The tuning file that every engine built through the exported functions reads.
inline constexpr const char* kTuningFilePath = "/odm/etc/camera/smooth/pq_smooth.xml";

// How an engine is built. The exported functions always use the defaults; tests
// and tools hand in another tuning file or a tuning, or switch the recorder on.
struct EngineOptions {
    std::string tuningPath = kTuningFilePath;
    // When set, the engine takes this tuning as it is and reads no file; it logs the "XMLConfig" lines when the
    // tuning's fromFile is set, as for a file it read.
    std::optional<Tuning> tuning;
    bool recorderEnabled = false;
    // Replaces the tuning's dumpFilePath as the recorder's folder when set.
    std::optional<std::string> recorderFolder;
    // False: the per-frame information lines are not offered to liblog and the clock is not read for their
    // timeCost, for tools that would have liblog refuse them anyway; the results are the same.
    bool frameLines = true;
};

// What tools and benchmarks read of an engine. The pointers are valid until the engine's next call, and the
// tuning while the engine lives.
struct SmoothView {
    AlgoInfo algoInfo;
    // The values read from the tuning file (or their defaults, or the tuning handed in).
    const Tuning& tuning;
    // The buffer length chosen from them for the engine's delayNum.
    int32_t bufferLen;
    // The frame the last accepted call appended, its centre mapped; null when the history is empty.
    const BufferItem* newestItem;
    // The frame of the last result, its centre mapped and smoothed; null when no frame has been output since
    // the history was last emptied.
    const BufferItem* outputItem;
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

    SmoothView view() const;

    // The engine's inner state, for tests.
    int32_t outputCursor() const { return curItemIdx; }
    const FrameQueue& frames() const { return buffer; }
    const Filter& trajectoryFilter() const { return *filter; }
    const CsvDumper& recorder() const { return *dumper; }

private:
    int32_t checkAlgoInfo(const AlgoInfo& info);
    int32_t checkSmoothInfo(const SmoothInfo& info);
    // The tuning handed in, or the file's; logs the "XMLConfig" lines when a file's values are in force.
    void readConfigFromXML(const EngineOptions& options);
    // Copies the record to use into a new item at the back of the buffer and maps it.
    BufferItem& appendFrame(const SmoothInfo& hostInfo);
    Point2f warmUpMean() const;

    // The creation parameters: delayNum (look-ahead in frames), platform, streamType (1 with recordStatus 0
    // repeats the newest buffered record).
    AlgoInfo algoInfo;
    // The parsed tuning file, kept for the engine's life.
    tinyxml2::XMLDocument xmlDoc;
    // The tuning, under the labels of the "XMLConfig" line; fixed once built.
    Tuning tuning;
    // The trajectory recorder; built switched off by the exported functions.
    std::unique_ptr<CsvDumper> dumper;
    // Frames the filter works on: the tuned length for this delayNum, never below delayNum + 2.
    int32_t bufferLen = 0;
    // Index in `buffer` of the next frame whose result is still to be returned (the frames already returned).
    int32_t curItemIdx = 0;
    // Always a GaussianFilter over exactly bufferLen frames, kernel offsets delayNum - bufferLen + 1 .. delayNum.
    std::unique_ptr<Filter> filter;
    // The recent frames, oldest first; storage for bufferLen frames, sized once.
    FrameQueue buffer;
    // Whether the per-frame information lines are logged (EngineOptions::frameLines).
    bool frameLines = true;
    // Built once so that the per-frame rows allocate no key.
    const std::string originalKey;
    const std::string smoothedKey;
};

// The factory behind createSmoothAlgo: null when the AlgoInfo is refused.
std::unique_ptr<SmoothInterface> createSmooth(const AlgoInfo* algoInfo);
std::unique_ptr<SmoothInterface> createSmooth(const AlgoInfo* algoInfo, const EngineOptions& options);

// The filter an engine builds: a GaussianFilter over bufferLen frames with the kernel offsets
// delayNum - bufferLen + 1 .. delayNum (0 is the output frame), sigma truncated to whole frames, and the
// tuning's gate and opt-in keys.
std::unique_ptr<Filter> buildTrajectoryFilter(int32_t delayNum, int32_t bufferLen, const Tuning& tuning);

}  // namespace lunavel

#endif  // LUNAVEL_SMOOTH_H
