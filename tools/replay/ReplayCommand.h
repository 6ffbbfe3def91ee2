// lunavel-replay without --sweep, --tune or --video: one input (or the built-in scenario) replayed, its results,
// plot, report page and summary written.
#ifndef LUNAVEL_REPLAY_REPLAY_COMMAND_H
#define LUNAVEL_REPLAY_REPLAY_COMMAND_H

#include "Options.h"
#include "run/Runner.h"

namespace lunavel::replay {

// Returns the exit status; throws what reading, running or writing throws.
int runReplayCommand(const Options& options, const RunConfig& config);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_REPLAY_COMMAND_H
