// The three steps around the buffer, each alone, per call: the Gaussian
// filter's apply, the mapping into EIS output pixels and the crop fitting.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/FrameQueue.h"
#include "engine/FitToOutImageBound.h"
#include "engine/Smooth.h"
#include "engine/TransferToEISCoord.h"
#include "support/FrameStream.h"
#include "support/LogSink.h"
#include "support/Suites.h"

namespace lunavel::bench {

namespace {

// The stream's frames as the engine buffers them: mapped, and marked as already output.
std::vector<BufferItem> mappedItems() {
    const DiscardingLog log(true);
    std::vector<BufferItem> items;
    for (const SmoothInfo& frame : frameStream()) {
        BufferItem item{};
        item.smoothInfo = frame;
        transferToEISCoord(item);
        item.smoothedPoint = item.centerPoint;
        items.push_back(item);
    }
    return items;
}

void filterApply(benchmark::State& state, int32_t delayNum) {
    const DiscardingLog log(true);
    const AlgoInfo algo{delayNum, 0, 0};
    // The filter the engine builds from its (default) tuning.
    const std::unique_ptr<SmoothInterface> engine = createSmooth(&algo);
    const SmoothView view = static_cast<const Smooth&>(*engine).view();
    const int32_t bufferLen = view.bufferLen;
    const std::unique_ptr<Filter> filter = buildTrajectoryFilter(delayNum, bufferLen, view.tuning);

    // Every window of bufferLen consecutive frames of the looped stream, in stream order, so
    // that the gate goes through its states as it does in the engine.
    const std::vector<BufferItem> items = mappedItems();
    std::vector<std::unique_ptr<FrameQueue>> windows;
    for (std::size_t first = 0; first < items.size(); ++first) {
        auto window = std::make_unique<FrameQueue>(static_cast<std::size_t>(bufferLen));
        for (std::size_t k = 0; k < static_cast<std::size_t>(bufferLen); ++k) {
            window->pushBack(items[(first + k) % items.size()]);
        }
        windows.push_back(std::move(window));
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(filter->apply(*windows[next]));
        next = next + 1 == windows.size() ? 0 : next + 1;
    }
    state.counters["window"] = static_cast<double>(bufferLen);
}

void mapping(benchmark::State& state, bool refuseLines) {
    const std::vector<SmoothInfo>& frames = frameStream();
    const DiscardingLog log(refuseLines);
    BufferItem item{};
    std::size_t next = 0;
    for (auto _ : state) {
        item.smoothInfo = frames[next];
        benchmark::DoNotOptimize(transferToEISCoord(item));
        benchmark::DoNotOptimize(item);
        next = next + 1 == frames.size() ? 0 : next + 1;
    }
}

void fitting(benchmark::State& state, bool refuseLines) {
    const std::vector<BufferItem> items = mappedItems();
    const DiscardingLog log(refuseLines);
    SmoothOutput output{};
    std::size_t next = 0;
    for (auto _ : state) {
        const BufferItem& item = items[next];
        output.cropCenter = item.centerPoint;
        output.cropWindowWidth = item.smoothInfo.trackingInfo.cropWindowWidth;
        output.cropWindowHeight = item.smoothInfo.trackingInfo.cropWindowHeight;
        fitToOutImageBound(0, item, output);
        benchmark::DoNotOptimize(output);
        next = next + 1 == items.size() ? 0 : next + 1;
    }
}

// The engine reads the steady clock twice for each result it logs.
void steadyClock(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::chrono::steady_clock::now());
    }
}

}  // namespace

void registerPartBenchmarks() {
    for (const int32_t delayNum : kDelays) {
        benchmark::RegisterBenchmark(("Part/GaussianFilter::apply/delay:" + std::to_string(delayNum)).c_str(),
                                     filterApply, delayNum)
            ->Unit(benchmark::kNanosecond);
    }
    for (const bool refuseLines : {false, true}) {
        const std::string lines = refuseLines ? "/lines:refused" : "/lines:formatted";
        benchmark::RegisterBenchmark(("Part/transferToEISCoord" + lines).c_str(), mapping, refuseLines)
            ->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark(("Part/fitToOutImageBound" + lines).c_str(), fitting, refuseLines)
            ->Unit(benchmark::kNanosecond);
    }
    benchmark::RegisterBenchmark("Part/steady_clock::now", steadyClock)->Unit(benchmark::kNanosecond);
}

}  // namespace lunavel::bench
