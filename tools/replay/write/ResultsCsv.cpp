/*
 * Writes a run's calls as CSV text in call order, and the string form goes through the stream
 * form, so both give the same bytes.
 */
#include "write/ResultsCsv.h"

#include <sstream>

#include "read/Numbers.h"

namespace lunavel::replay {

void writeResultsCsv(std::ostream& out, const RunResult& run) {
    out << kResultsHeader << "\n";
    for (const CallRecord& call : run.calls) {
        const SmoothOutput& o = call.output;
        if (o.isResultValid) {
            out << rowFrameIndex(call) << "," << call.ret << ",1," << exactFloat(o.cropCenter.x) << ","
                << exactFloat(o.cropCenter.y) << "," << o.cropWindowWidth << "," << o.cropWindowHeight << "\n";
        } else {
            // The four trailing commas stand for the empty window columns and keep the row at
            // seven fields.
            out << rowFrameIndex(call) << "," << call.ret << ",0,,,,\n";
        }
    }
}

std::string resultsCsv(const RunResult& run) {
    std::ostringstream out;
    writeResultsCsv(out, run);
    return out.str();
}

}  // namespace lunavel::replay
