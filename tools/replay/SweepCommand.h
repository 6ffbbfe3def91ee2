// lunavel-replay --sweep: every combination over every input, into sweep.csv and the tuning files its rows name.
#ifndef LUNAVEL_REPLAY_SWEEP_COMMAND_H
#define LUNAVEL_REPLAY_SWEEP_COMMAND_H

#include "Options.h"
#include "run/Runner.h"

namespace lunavel::replay {

// Returns the exit status; throws what reading, running or writing throws.
int runSweepCommand(const Options& options, const RunConfig& config);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_SWEEP_COMMAND_H
