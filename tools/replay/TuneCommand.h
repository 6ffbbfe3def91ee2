// lunavel-replay --tune: searches tunings over the inputs and writes the recommendation, tune.csv and front.svg.
#ifndef LUNAVEL_REPLAY_TUNE_COMMAND_H
#define LUNAVEL_REPLAY_TUNE_COMMAND_H

#include <string>
#include <vector>

#include "Options.h"
#include "run/RunTuning.h"

namespace lunavel::replay {

// The look-ahead a tuning may be searched for, in frames.
constexpr int32_t kMostTuneDelay = 100;
constexpr int32_t kMostTuneBudget = 1000000;

// The captures' labels in the tuner's outputs: the file names without folder and extension, made unique with "-2",
// "-3", ...
std::vector<std::string> captureLabels(const std::vector<std::string>& paths);

// Throws UsageError for tuner options that do not fit together.
void checkTuneOptions(const Options& options);

// Returns the exit status; throws what loading or writing throws. BASE is the --tuning file's tuning.
int runTuneCommand(const Options& options, const RunTuning& base);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_TUNE_COMMAND_H
