// The opt-in trend and follow rule: one frame with the evaluated setting (the hold radius, the clean start and
// the rule) against the same frame with the hold radius and the clean start alone, alternating in one loop, and
// the heap traffic per frame with the rule on.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/Smooth.h"
#include "filters/GaussianFilter.h"
#include "support/SideBySide.h"
#include "support/Suites.h"

namespace lunavel::bench {

namespace {

const char kHoldAlone[] = "<Smooth><holdRadius>6</holdRadius><resetOnLost>1</resetOnLost></Smooth>\n";
const char kRuleOn[] =
    "<Smooth><holdRadius>6</holdRadius><resetOnLost>1</resetOnLost><trendSmoothing>0.28</trendSmoothing>"
    "<followExit>0.03</followExit></Smooth>\n";

bool followModeIsOn(const SmoothInterface& engine) {
    const auto& filter = static_cast<const GaussianFilter&>(static_cast<const Smooth&>(engine).trajectoryFilter());
    return filter.trendFollow() != nullptr && filter.trendFollow()->followModeOn();
}

}  // namespace

void registerTrendBenchmarks() {
    for (const bool refuseLines : {false, true}) {
        for (const int32_t delayNum : kDelays) {
            const std::string name =
                "Trend/delay:" + std::to_string(delayNum) + (refuseLines ? "/lines:refused" : "/lines:formatted");
            benchmark::RegisterBenchmark((name + "/rule:on-vs-hold").c_str(), timeSideBySide, delayNum, refuseLines,
                                         kHoldAlone, kRuleOn, followModeIsOn)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((name + "/rule:on/heap").c_str(), countHeapTraffic, delayNum, refuseLines,
                                         kRuleOn, followModeIsOn)
                ->Unit(benchmark::kNanosecond);
        }
    }
}

}  // namespace lunavel::bench
