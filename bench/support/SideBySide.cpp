/*
 * Measures engines built from temporary tuning files, either two against each other in time or one
 * for its heap traffic. Both measurements write the tuning text to a file, silence the log, warm
 * the engine with one whole cycle and give up through SkipWithError if any step or the caller's
 * check fails. Only then does the benchmark loop run, so set-up stays out of the figures.
 */
#include "support/SideBySide.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/Smooth.h"
#include "support/FrameStream.h"
#include "support/HeapCounter.h"
#include "support/LogSink.h"

namespace lunavel::bench {

TempTuningFile::TempTuningFile(const std::string& text) {
    char name[] = "/tmp/lunavel-bench-tuning-XXXXXX";
    // mkstemp creates the file and writes the final name over the X's.
    const int fd = mkstemp(name);
    if (fd < 0) {
        return;
    }
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    // Set even after a short write, so that the destructor removes the file although ok_ is false.
    path_ = name;
    ok_ = written;
}

TempTuningFile::~TempTuningFile() {
    if (!path_.empty()) {
        std::remove(path_.c_str());
    }
}

// Returns null if no engine could be created. Otherwise the engine has seen the full cycle, and
// the caller goes on with frame 0.
std::unique_ptr<SmoothInterface> warmEngine(int32_t delayNum, const std::string& path) {
    EngineOptions options;
    options.tuningPath = path;
    const AlgoInfo algo{delayNum, 0, 0};
    std::unique_ptr<SmoothInterface> engine = createSmooth(&algo, options);
    if (!engine) {
        return engine;
    }
    SmoothOutput output{};
    for (const SmoothInfo& frame : frameStream()) {
        engine->getSmoothCropWindow(&frame, &output);
    }
    return engine;
}

void timeSideBySide(benchmark::State& state, int32_t delayNum, bool refuseLines, const char* base, const char* on,
                    KeysCheck check) {
    using Clock = std::chrono::steady_clock;
    const std::vector<SmoothInfo>& frames = frameStream();
    const TempTuningFile baseTuning(base != nullptr ? base : "");
    const TempTuningFile onTuning(on);
    // Declared before the engines and so destroyed after them, which keeps their warm-up and
    // shutdown lines out of the log as well.
    const DiscardingLog log(refuseLines);
    const std::unique_ptr<SmoothInterface> off =
        warmEngine(delayNum, base != nullptr ? baseTuning.path() : "/nonexistent/lunavel/pq_smooth.xml");
    const std::unique_ptr<SmoothInterface> keysOn = warmEngine(delayNum, onTuning.path());
    // The null tests must come before check, which dereferences keysOn.
    if (!baseTuning.ok() || !onTuning.ok() || !off || !keysOn || !check(*keysOn)) {
        state.SkipWithError("no engine with the keys on");
        return;
    }
    SmoothOutput output{};
    Clock::duration offTime{};
    Clock::duration onTime{};
    // Each iteration runs the whole cycle through both engines back to back, so slow changes in
    // machine speed fall on both. The middle reading ends one span and starts the other.
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (const SmoothInfo& frame : frames) {
            benchmark::DoNotOptimize(off->getSmoothCropWindow(&frame, &output));
            benchmark::DoNotOptimize(output);
        }
        const Clock::time_point middle = Clock::now();
        for (const SmoothInfo& frame : frames) {
            benchmark::DoNotOptimize(keysOn->getSmoothCropWindow(&frame, &output));
            benchmark::DoNotOptimize(output);
        }
        offTime += middle - start;
        onTime += Clock::now() - middle;
    }
    // Ten iterations of 240 frames make 2400 frames, so 4.8 ms in total is 2000 ns a frame.
    const double count = static_cast<double>(state.iterations()) * static_cast<double>(frames.size());
    const double offNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(offTime).count());
    const double onNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(onTime).count());
    state.counters["off_ns"] = offNs / count;
    state.counters["on_ns"] = onNs / count;
    state.counters["on/off"] = offNs > 0.0 ? onNs / offNs : 0.0;
}

void countHeapTraffic(benchmark::State& state, int32_t delayNum, bool refuseLines, const char* on, KeysCheck check) {
    const std::vector<SmoothInfo>& frames = frameStream();
    const TempTuningFile tuning(on);
    const DiscardingLog log(refuseLines);
    const std::unique_ptr<SmoothInterface> engine = warmEngine(delayNum, tuning.path());
    if (!tuning.ok() || !engine || !check(*engine)) {
        state.SkipWithError("no engine with the keys on");
        return;
    }
    SmoothOutput output{};
    std::size_t next = 0;
    // The tallies cover the whole process, so allocations on other threads between the two
    // snapshots count too.
    const HeapCounts before = heapCounts();
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine->getSmoothCropWindow(&frames[next], &output));
        // Wraps from the last frame to 0, which keeps next a valid index.
        next = next + 1 == frames.size() ? 0 : next + 1;
    }
    // Taken before the counters are filled, since inserting into that map can itself allocate.
    const HeapCounts after = heapCounts();
    const double count = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(after.allocations - before.allocations) / count;
    state.counters["frees/frame"] = static_cast<double>(after.releases - before.releases) / count;
    state.counters["malloc_counted"] = heapCounterSeesMalloc() ? 1.0 : 0.0;
}

}  // namespace lunavel::bench
