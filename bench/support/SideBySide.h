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

// Whether an engine has the keys on that a benchmark is about.
using KeysCheck = bool (*)(const SmoothInterface& engine);

// Two engines of DELAYNUM, one on the tuning file text BASE (null: the built-in defaults), one on ON, each warmed
// up; liblog refuses their lines when REFUSELINES is set. The loop alternates a cycle of the stream through one
// and a cycle through the other, so that the machine's load falls on both alike, and reports off_ns and on_ns per
// frame and on/off. Skips when the engine on ON does not pass CHECK.
void timeSideBySide(benchmark::State& state, int32_t delayNum, bool refuseLines, const char* base, const char* on,
                    KeysCheck check);

// One frame of the stream after another through an engine on the tuning file text ON, with its heap allocations
// and releases per frame. Skips when the engine does not pass CHECK.
void countHeapTraffic(benchmark::State& state, int32_t delayNum, bool refuseLines, const char* on, KeysCheck check);

}  // namespace lunavel::bench

#endif  // LUNAVEL_BENCH_SIDE_BY_SIDE_H
