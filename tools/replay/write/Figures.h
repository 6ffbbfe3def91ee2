// The figures of a run's summary as the report page shows them, one label and one text each, for the page the
// tool writes and for the engine in that page, which shows them again for every tuning tried.
#ifndef LUNAVEL_REPLAY_FIGURES_H
#define LUNAVEL_REPLAY_FIGURES_H

#include <string>
#include <utility>
#include <vector>

#include "run/Runner.h"
#include "run/Summary.h"

namespace lunavel::replay {

// VALUE through a printf format, or "n/a" where there is no figure (NaN).
std::string shown(const char* format, double value);

std::vector<std::pair<std::string, std::string>> summaryFigures(const RunResult& run, const Summary& summary);

// One sentence for each hold during which the subject left the central half of the crop.
std::vector<std::string> walkedAwayNotes(const RunResult& run, const Summary& summary);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_FIGURES_H
