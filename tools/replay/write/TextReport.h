// The report printed on standard output after a replay.
#ifndef LUNAVEL_REPLAY_TEXT_REPORT_H
#define LUNAVEL_REPLAY_TEXT_REPORT_H

#include <optional>
#include <string>

#include "read/Input.h"
#include "run/Runner.h"
#include "run/Summary.h"

namespace lunavel::replay {

std::string formatReport(const Stream& stream, const RunResult& run, const Summary& summary,
                         const std::optional<Comparison>& comparison);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_TEXT_REPORT_H
