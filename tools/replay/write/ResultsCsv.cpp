#include "write/ResultsCsv.h"

#include "read/Numbers.h"

namespace lunavel::replay {

std::string resultsCsv(const RunResult& run) {
    std::string out = std::string(kResultsHeader) + "\n";
    for (const CallRecord& call : run.calls) {
        const SmoothOutput& o = call.output;
        if (o.isResultValid) {
            out += std::to_string(o.frameIndex) + "," + std::to_string(call.ret) + ",1," +
                   exactFloat(o.cropCenter.x) + "," + exactFloat(o.cropCenter.y) + "," +
                   std::to_string(o.cropWindowWidth) + "," + std::to_string(o.cropWindowHeight) + "\n";
        } else {
            out += std::to_string(call.frameIndex) + "," + std::to_string(call.ret) + ",0,,,,\n";
        }
    }
    return out;
}

}  // namespace lunavel::replay
