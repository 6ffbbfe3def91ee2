// Two engines of the same delay under two tunings, timed on the same stream in one loop, and the heap traffic
// per frame of one of them: the benchmarks of the opt-in keys.
#ifndef LUNAVEL_BENCH_SIDE_BY_SIDE_H
#define LUNAVEL_BENCH_SIDE_BY_SIDE_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "SmoothAlgo.h"

namespace lunavel::bench {

// A tuning file with the given text, removed with the object.
class TempTuningFile {
public:
    explicit TempTuningFile(const std::string& text);
    ~TempTuningFile();
    TempTuningFile(const TempTuningFile&) = delete;
    TempTuningFile& operator=(const TempTuningFile&) = delete;
    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool ok_ = false;
};

// An engine built as the exported function builds one, from the tuning at PATH, run through one whole cycle.
std::unique_ptr<SmoothInterface> warmEngine(int32_t delayNum, const std::string& path);

// Alternates a cycle of the stream through BASE and a cycle through ON, so that the machine's load falls on
// both alike, and reports off_ns and on_ns per frame and on/off.
void timeSideBySide(benchmark::State& state, SmoothInterface& base, SmoothInterface& on);

// One frame of the stream after another through ENGINE, with its heap allocations and releases per frame.
void countHeapTraffic(benchmark::State& state, SmoothInterface& engine);

}  // namespace lunavel::bench

#endif  // LUNAVEL_BENCH_SIDE_BY_SIDE_H
