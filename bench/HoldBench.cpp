// The opt-in hold radius and clean start: one frame with both keys on against the same frame with both off,
// alternating in one loop, and the heap traffic per frame with them on.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/Smooth.h"
#include "support/SideBySide.h"
#include "support/Suites.h"

namespace lunavel::bench {

namespace {

const char kBothOn[] = "<Smooth><holdRadius>6</holdRadius><resetOnLost>1</resetOnLost></Smooth>\n";

bool keysAreOn(const SmoothInterface& engine) {
    const auto& smooth = static_cast<const Smooth&>(engine);
    return smooth.view().tuning.holdRadius > 0.0f && smooth.view().tuning.resetOnLost == 1;
}

}  // namespace

void registerHoldBenchmarks() {
    for (const bool refuseLines : {false, true}) {
        for (const int32_t delayNum : kDelays) {
            const std::string name =
                "Hold/delay:" + std::to_string(delayNum) + (refuseLines ? "/lines:refused" : "/lines:formatted");
            benchmark::RegisterBenchmark((name + "/keys:on-vs-off").c_str(), timeSideBySide, delayNum, refuseLines,
                                         nullptr, kBothOn, keysAreOn)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((name + "/keys:on/heap").c_str(), countHeapTraffic, delayNum, refuseLines,
                                         kBothOn, keysAreOn)
                ->Unit(benchmark::kNanosecond);
        }
    }
}

}  // namespace lunavel::bench
