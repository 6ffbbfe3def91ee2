// tune.csv: one row per tuning tried, in the order tried, with its values, its figures per capture and its score.
#ifndef LUNAVEL_REPLAY_TUNE_CSV_H
#define LUNAVEL_REPLAY_TUNE_CSV_H

#include <string>
#include <vector>

#include "run/Tune.h"

namespace lunavel::replay {

std::string tuneCsv(const TuneOutcome& outcome, const std::vector<TuneCapture>& captures, const TuneRule& rule);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_TUNE_CSV_H
