// Each file of the suite registers its benchmarks from here, in the order they run.
#ifndef LUNAVEL_BENCH_SUITES_H
#define LUNAVEL_BENCH_SUITES_H

#include <cstdint>

namespace lunavel::bench {

// The delays every per-frame figure is given for.
inline constexpr int32_t kDelays[] = {0, 2, 7};

void registerFrameBenchmarks();
void registerPartBenchmarks();
void registerHeapBenchmarks();
void registerRecorderBenchmarks();
void registerHoldBenchmarks();
void registerTrendBenchmarks();

}  // namespace lunavel::bench

#endif  // LUNAVEL_BENCH_SUITES_H
