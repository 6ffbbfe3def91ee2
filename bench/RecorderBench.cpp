// The recorder switched on: one row written and flushed, alone and inside a
// frame of an engine built with its recorder on.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "diagnostics/CsvDumper.h"
#include "engine/Smooth.h"
#include "support/FrameStream.h"
#include "support/LogSink.h"
#include "support/Suites.h"

namespace lunavel::bench {

namespace {

// A fresh folder under the system's temporary folder, removed with its files.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lunavel-bench-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, hence the writable buffer. On failure
        // path_ stays empty, which is what ok() reports.
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    // Uses the overload that takes an error code, so a failed removal does not throw out of the
    // destructor. The empty check keeps a folder that was never made from being removed.
    ~ScratchFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    // Not copyable: two objects with the same path would each remove the folder, the first while
    // the second still used it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    // With the trailing "/" the recorder glues file names to.
    std::string prefix() const { return path_ + "/"; }

private:
    // Empty means that no folder was made. prefix() would then return just "/", the root folder,
    // so callers test ok() before using it.
    std::string path_;
};

void writeRow(benchmark::State& state) {
    // Declared before the recorder, so it is destroyed after it: the folder is removed only once
    // the recorder is gone.
    const ScratchFolder folder;
    if (!folder.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::vector<SmoothInfo>& frames = frameStream();
    const std::string key = "trajectory_original";
    CsvDumper dumper(true, folder.prefix());
    dumper.addFile(key, "original x,original y");
    // Opening the file is checked through the registration, before the loop, so that a run without
    // a file ends as skipped and reports no timing.
    if (!dumper.isRegistered(key)) {
        state.SkipWithError("the recorder could not open its file");
        return;
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const Point2f& centre = frames[next].trackingInfo.centerPoint;
        // Two values for the two columns of the header, widened from float to the double array
        // that writeRow takes.
        const double row[2] = {static_cast<double>(centre.x), static_cast<double>(centre.y)};
        dumper.writeRow(key, row, 2);
        next = next + 1 == frames.size() ? 0 : next + 1;
    }
    // kIsRate divides the count by the measured time: 1,000,000 rows in 2 seconds show as 500,000
    // rows per second.
    state.counters["rows"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The on and off variants share everything but recorderEnabled, including the folder and the
// formatted log lines, so the difference between their times is the recorder's cost.
void recordingEngineFrame(benchmark::State& state, int32_t delayNum, bool recorderOn) {
    const ScratchFolder folder;
    if (!folder.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::vector<SmoothInfo>& frames = frameStream();
    const DiscardingLog log(false);
    EngineOptions options;
    options.recorderEnabled = recorderOn;
    options.recorderFolder = folder.prefix();
    const AlgoInfo algo{delayNum, 0, 0};
    const std::unique_ptr<SmoothInterface> engine = createSmooth(&algo, options);
    if (!engine) {
        state.SkipWithError("no engine");
        return;
    }
    SmoothOutput output{};
    // One full cycle outside the timed loop, so that the measurement starts on a running engine
    // and again at frame 0. With the recorder on, these frames go through it as well.
    for (const SmoothInfo& frame : frames) {
        engine->getSmoothCropWindow(&frame, &output);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine->getSmoothCropWindow(&frames[next], &output));
        next = next + 1 == frames.size() ? 0 : next + 1;
    }
    // Every frame of the steady stream writes an original and a smoothed row.
    state.counters["rows/frame"] = recorderOn ? 2.0 : 0.0;
}

}  // namespace

void registerRecorderBenchmarks() {
    benchmark::RegisterBenchmark("Recorder/CsvDumper::writeRow", writeRow)->Unit(benchmark::kNanosecond);
    for (const int32_t delayNum : kDelays) {
        // Off is registered first, so each delay's baseline stands directly above its recorded
        // counterpart in the report.
        for (const bool recorderOn : {false, true}) {
            benchmark::RegisterBenchmark(("Recorder/frame/delay:" + std::to_string(delayNum) +
                                          (recorderOn ? "/recorder:on" : "/recorder:off"))
                                             .c_str(),
                                         recordingEngineFrame, delayNum, recorderOn)
                ->Unit(benchmark::kNanosecond);
        }
    }
}

}  // namespace lunavel::bench
