// One frame through the exported function, against the floor: the same log
// lines handed to liblog and nothing else. Lines formatted (then dropped by the
// logger) or refused by liblog's minimum priority.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "SmoothAlgo.h"
#include "support/FrameStream.h"
#include "support/LogFloor.h"
#include "support/LogSink.h"
#include "support/Suites.h"

namespace lunavel::bench {

namespace {

void engineFrame(benchmark::State& state, int32_t delayNum, bool refuseLines) {
    const std::vector<SmoothInfo>& frames = frameStream();
    const DiscardingLog log(refuseLines);
    SmoothHandle handle;
    if (!warmUpEngine(handle, delayNum)) {
        state.SkipWithError("no engine");
        return;
    }
    SmoothOutput output{};
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(getSmoothCropWindow(&handle, &frames[next], &output));
        benchmark::DoNotOptimize(output);
        next = next + 1 == frames.size() ? 0 : next + 1;
    }
}

void logFloor(benchmark::State& state, int32_t delayNum, bool refuseLines) {
    const std::size_t cycle = frameStream().size();
    // Recorded after the same warm-up cycle, so frame k of the record is frame k of the stream.
    const std::unique_ptr<LogFloor> floor = LogFloor::record(delayNum, cycle, cycle);
    if (!floor->problem().empty()) {
        state.SkipWithError(floor->problem().c_str());
        return;
    }
    const DiscardingLog log(refuseLines);
    std::size_t next = 0;
    for (auto _ : state) {
        floor->replayFrame(next);
        next = next + 1 == cycle ? 0 : next + 1;
    }
    state.counters["lines/frame"] = static_cast<double>(floor->lineCount()) / static_cast<double>(floor->frameCount());
}

// Both again, alternating every cycle of the stream (240 frames, a millisecond or so), so
// that whatever else the machine is doing falls on both alike: the ratio of the two totals.
void sideBySide(benchmark::State& state, int32_t delayNum, bool refuseLines) {
    using Clock = std::chrono::steady_clock;
    const std::vector<SmoothInfo>& frames = frameStream();
    const std::unique_ptr<LogFloor> floor = LogFloor::record(delayNum, frames.size(), frames.size());
    if (!floor->problem().empty()) {
        state.SkipWithError(floor->problem().c_str());
        return;
    }
    const DiscardingLog log(refuseLines);
    SmoothHandle handle;
    if (!warmUpEngine(handle, delayNum)) {
        state.SkipWithError("no engine");
        return;
    }
    SmoothOutput output{};
    Clock::duration engineTime{};
    Clock::duration floorTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (const SmoothInfo& frame : frames) {
            benchmark::DoNotOptimize(getSmoothCropWindow(&handle, &frame, &output));
            benchmark::DoNotOptimize(output);
        }
        const Clock::time_point middle = Clock::now();
        for (std::size_t k = 0; k < frames.size(); ++k) {
            floor->replayFrame(k);
        }
        engineTime += middle - start;
        floorTime += Clock::now() - middle;
    }
    const double count = static_cast<double>(state.iterations()) * static_cast<double>(frames.size());
    const double engineNs =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(engineTime).count());
    const double floorNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(floorTime).count());
    state.counters["engine_ns"] = engineNs / count;
    state.counters["floor_ns"] = floorNs / count;
    state.counters["ratio"] = floorNs > 0.0 ? engineNs / floorNs : 0.0;
    state.counters["frames"] = count;
}

}  // namespace

void registerFrameBenchmarks() {
    for (const bool refuseLines : {false, true}) {
        for (const int32_t delayNum : kDelays) {
            const std::string name =
                "Frame/delay:" + std::to_string(delayNum) + (refuseLines ? "/lines:refused" : "/lines:formatted");
            benchmark::RegisterBenchmark((name + "/engine").c_str(), engineFrame, delayNum, refuseLines)
                ->Unit(benchmark::kNanosecond);
            benchmark::RegisterBenchmark((name + "/floor").c_str(), logFloor, delayNum, refuseLines)
                ->Unit(benchmark::kNanosecond);
            benchmark::RegisterBenchmark((name + "/side-by-side").c_str(), sideBySide, delayNum, refuseLines)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

}  // namespace lunavel::bench
