// The opt-in hold radius and clean start: one frame with both keys on against the same frame with both off,
// alternating in one loop, and the heap traffic per frame with them on.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/Smooth.h"
#include "support/FrameStream.h"
#include "support/HeapCounter.h"
#include "support/LogSink.h"
#include "support/Suites.h"

namespace lunavel::bench {

namespace {

// A tuning file with both keys on, removed with the object.
class BothOnTuning {
public:
    BothOnTuning() {
        char name[] = "/tmp/lunavel-bench-hold-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) {
            return;
        }
        const char text[] = "<Smooth><holdRadius>6</holdRadius><resetOnLost>1</resetOnLost></Smooth>\n";
        const bool written = write(fd, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1);
        close(fd);
        path_ = name;
        ok_ = written;
    }
    ~BothOnTuning() {
        if (!path_.empty()) {
            std::remove(path_.c_str());
        }
    }
    BothOnTuning(const BothOnTuning&) = delete;
    BothOnTuning& operator=(const BothOnTuning&) = delete;
    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool ok_ = false;
};

// An engine built as the exported function builds one, from the tuning at PATH, run through one whole cycle.
std::unique_ptr<SmoothInterface> warmEngine(int32_t delayNum, const std::string& path) {
    EngineOptions options;
    options.tuningPath = path;
    const AlgoInfo algo{delayNum, 0, 0};
    std::unique_ptr<SmoothInterface> engine = createSmooth(&algo, options);
    SmoothOutput output{};
    for (const SmoothInfo& frame : frameStream()) {
        engine->getSmoothCropWindow(&frame, &output);
    }
    return engine;
}

bool keysAreOn(const SmoothInterface& engine) {
    const auto& smooth = static_cast<const Smooth&>(engine);
    return smooth.view().tuning.holdRadius > 0.0f && smooth.view().tuning.resetOnLost == 1;
}

void keysSideBySide(benchmark::State& state, int32_t delayNum, bool refuseLines) {
    using Clock = std::chrono::steady_clock;
    const std::vector<SmoothInfo>& frames = frameStream();
    const BothOnTuning tuning;
    const DiscardingLog log(refuseLines);
    const std::unique_ptr<SmoothInterface> off = warmEngine(delayNum, "/nonexistent/lunavel/pq_smooth.xml");
    const std::unique_ptr<SmoothInterface> on = warmEngine(delayNum, tuning.path());
    if (!tuning.ok() || !off || !on || !keysAreOn(*on)) {
        state.SkipWithError("no engine with both keys on");
        return;
    }
    SmoothOutput output{};
    Clock::duration offTime{};
    Clock::duration onTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (const SmoothInfo& frame : frames) {
            benchmark::DoNotOptimize(off->getSmoothCropWindow(&frame, &output));
            benchmark::DoNotOptimize(output);
        }
        const Clock::time_point middle = Clock::now();
        for (const SmoothInfo& frame : frames) {
            benchmark::DoNotOptimize(on->getSmoothCropWindow(&frame, &output));
            benchmark::DoNotOptimize(output);
        }
        offTime += middle - start;
        onTime += Clock::now() - middle;
    }
    const double count = static_cast<double>(state.iterations()) * static_cast<double>(frames.size());
    const double offNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(offTime).count());
    const double onNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(onTime).count());
    state.counters["off_ns"] = offNs / count;
    state.counters["on_ns"] = onNs / count;
    state.counters["on/off"] = offNs > 0.0 ? onNs / offNs : 0.0;
}

void keysOnTraffic(benchmark::State& state, int32_t delayNum, bool refuseLines) {
    const std::vector<SmoothInfo>& frames = frameStream();
    const BothOnTuning tuning;
    const DiscardingLog log(refuseLines);
    const std::unique_ptr<SmoothInterface> on = warmEngine(delayNum, tuning.path());
    if (!tuning.ok() || !on || !keysAreOn(*on)) {
        state.SkipWithError("no engine with both keys on");
        return;
    }
    SmoothOutput output{};
    std::size_t next = 0;
    const HeapCounts before = heapCounts();
    for (auto _ : state) {
        benchmark::DoNotOptimize(on->getSmoothCropWindow(&frames[next], &output));
        next = next + 1 == frames.size() ? 0 : next + 1;
    }
    const HeapCounts after = heapCounts();
    const double count = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(after.allocations - before.allocations) / count;
    state.counters["frees/frame"] = static_cast<double>(after.releases - before.releases) / count;
    state.counters["malloc_counted"] = heapCounterSeesMalloc() ? 1.0 : 0.0;
}

}  // namespace

void registerHoldBenchmarks() {
    for (const bool refuseLines : {false, true}) {
        for (const int32_t delayNum : kDelays) {
            const std::string name =
                "Hold/delay:" + std::to_string(delayNum) + (refuseLines ? "/lines:refused" : "/lines:formatted");
            benchmark::RegisterBenchmark((name + "/keys:on-vs-off").c_str(), keysSideBySide, delayNum, refuseLines)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((name + "/keys:on/heap").c_str(), keysOnTraffic, delayNum, refuseLines)
                ->Unit(benchmark::kNanosecond);
        }
    }
}

}  // namespace lunavel::bench
