// results.csv: one row per call, floats that read back exactly.
#ifndef LUNAVEL_REPLAY_RESULTS_CSV_H
#define LUNAVEL_REPLAY_RESULTS_CSV_H

#include <ostream>
#include <string>

#include "run/Runner.h"

namespace lunavel::replay {

inline constexpr const char* kResultsHeader =
    "frameIndex,ret,isResultValid,cropCenterX,cropCenterY,cropWindowWidth,cropWindowHeight";

// A row with a result carries the result's frameIndex (delayNum accepted frames
// back); a row without one carries the frameIndex of the record the call was
// given and leaves the window columns empty.
inline int64_t rowFrameIndex(const CallRecord& call) {
    return call.output.isResultValid ? call.output.frameIndex : call.frameIndex;
}

std::string resultsCsv(const RunResult& run);
void writeResultsCsv(std::ostream& out, const RunResult& run);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_RESULTS_CSV_H
