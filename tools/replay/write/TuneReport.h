// The tuner's summary on standard output: the recommendation, its figures per capture next to the starting
// tuning's, what decided it, and the captures it cannot serve.
#ifndef LUNAVEL_REPLAY_TUNE_REPORT_H
#define LUNAVEL_REPLAY_TUNE_REPORT_H

#include <string>
#include <vector>

#include "run/Tune.h"

namespace lunavel::replay {

// STARTNAME says what the starting tuning is ("default", or the --tuning file).
std::string tuneReport(const TuneOutcome& outcome, const std::vector<TuneCapture>& captures, const TuneRule& rule,
                       const std::string& startName);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_TUNE_REPORT_H
