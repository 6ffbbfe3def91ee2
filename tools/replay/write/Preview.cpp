/*
 * Inverts the calls' resultCall links in one pass: frames without a valid result stay empty, and a
 * later call replaces an earlier one.
 */
#include "write/Preview.h"

namespace lunavel::replay {

std::vector<std::optional<std::size_t>> resultsByFrame(const RunResult& run) {
    std::vector<std::optional<std::size_t>> byFrame(run.calls.size());
    for (std::size_t i = 0; i < run.calls.size(); ++i) {
        const CallRecord& call = run.calls[i];
        if (call.output.isResultValid && call.resultCall < byFrame.size()) {
            byFrame[call.resultCall] = i;
        }
    }
    return byFrame;
}

}  // namespace lunavel::replay
