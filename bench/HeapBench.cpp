// Heap traffic of the per-frame path in steady state, and the heap an engine
// holds after 1,000 frames (the 10,000,000-frame figure is lunavel-bench-memory's).
#include <benchmark/benchmark.h>

#include <string>

#include "SmoothAlgo.h"
#include "support/FrameStream.h"
#include "support/HeapCounter.h"
#include "support/LogFloor.h"
#include "support/LogSink.h"
#include "support/Suites.h"

namespace lunavel::bench {

namespace {

// The caller takes the second snapshot while evaluating this call's arguments, so whatever the
// counters map allocates below is not charged to the frames. For instance, 480 allocations between
// the snapshots over 240 iterations give 2 allocs/frame.
void reportTraffic(benchmark::State& state, const HeapCounts& before, const HeapCounts& after) {
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(after.allocations - before.allocations) / frames;
    state.counters["frees/frame"] = static_cast<double>(after.releases - before.releases) / frames;
    // Qualifies the two figures above: at 0 only operator new is counted, so a zero in
    // allocs/frame then says nothing about direct malloc calls.
    state.counters["malloc_counted"] = heapCounterSeesMalloc() ? 1.0 : 0.0;
}

void engineTraffic(benchmark::State& state, int32_t delayNum, bool refuseLines) {
    const std::vector<SmoothInfo>& frames = frameStream();
    const DiscardingLog log(refuseLines);
    SmoothHandle handle;
    // Warmed up before the first snapshot, so that building the engine and filling its buffers
    // stays out of the per-frame figures.
    if (!warmUpEngine(handle, delayNum)) {
        state.SkipWithError("no engine");
        return;
    }
    SmoothOutput output{};
    std::size_t next = 0;
    const HeapCounts before = heapCounts();
    for (auto _ : state) {
        benchmark::DoNotOptimize(getSmoothCropWindow(&handle, &frames[next], &output));
        // Wraps to the start of the stream: with 240 frames, index 239 is followed by 0, so the
        // iteration count need not be a multiple of the cycle.
        next = next + 1 == frames.size() ? 0 : next + 1;
    }
    reportTraffic(state, before, heapCounts());
}

// The share of the traffic that belongs to the log lines alone: the loop replays recorded lines
// and never calls the engine, so the formatted engine figure can be read against this one.
void floorTraffic(benchmark::State& state, int32_t delayNum) {
    const std::size_t cycle = frameStream().size();
    const std::unique_ptr<LogFloor> floor = LogFloor::record(delayNum, cycle, cycle);
    if (!floor->problem().empty()) {
        state.SkipWithError(floor->problem().c_str());
        return;
    }
    const DiscardingLog log(false);
    std::size_t next = 0;
    const HeapCounts before = heapCounts();
    for (auto _ : state) {
        floor->replayFrame(next);
        next = next + 1 == cycle ? 0 : next + 1;
    }
    reportTraffic(state, before, heapCounts());
}

// What the engine holds is what destroying it gives back.
void engineBytes(benchmark::State& state, int32_t delayNum) {
    const DiscardingLog log(false);
    // Built now, so that the stream's own storage is not taken for the engine's.
    (void)frameStream();
    for (auto _ : state) {
        // Declared outside the inner block because the counters are filled in after it, when the
        // last snapshot has been taken and their own storage can no longer disturb the figures.
        HeapCounts created;
        HeapCounts afterFrames;
        HeapCounts destroyed;
        {
            SmoothHandle handle;
            const AlgoInfo algo{delayNum, 0, 0};
            if (createSmoothAlgo(&handle, &algo) != 0) {
                state.SkipWithError("no engine");
                return;
            }
            created = heapCounts();
            feedFrames(handle, 0, 1000);
            afterFrames = heapCounts();
            // Destroys the engine explicitly, ahead of the end of the scope, so that the next
            // snapshot sees its memory given back.
            handle.smooth.reset();
            destroyed = heapCounts();
        }
        // Measured against the state after destruction, not before creation, so memory that
        // outlives the engine is left out. With 50,000 live bytes after creation and 20,000 after
        // the reset, the engine held 30,000.
        state.counters["bytes_created"] = static_cast<double>(created.liveBytes - destroyed.liveBytes);
        state.counters["bytes_1000"] = static_cast<double>(afterFrames.liveBytes - destroyed.liveBytes);
        state.counters["allocs_1000"] = static_cast<double>(afterFrames.allocations - created.allocations);
    }
}

}  // namespace

void registerHeapBenchmarks() {
    for (const int32_t delayNum : kDelays) {
        const std::string delay = "/delay:" + std::to_string(delayNum);
        for (const bool refuseLines : {false, true}) {
            benchmark::RegisterBenchmark(
                ("Heap/perFrame" + delay + (refuseLines ? "/lines:refused" : "/lines:formatted")).c_str(),
                engineTraffic, delayNum, refuseLines)
                ->Unit(benchmark::kNanosecond);
        }
        benchmark::RegisterBenchmark(("Heap/perFrame" + delay + "/logFloor").c_str(), floorTraffic, delayNum)
            ->Unit(benchmark::kNanosecond);
        // One iteration is enough: each pass builds a new engine and overwrites the counters, so
        // more passes would not be averaged.
        benchmark::RegisterBenchmark(("Heap/engineBytes" + delay).c_str(), engineBytes, delayNum)
            ->Iterations(1)
            ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace lunavel::bench
