// The command line of lunavel-replay: parsed into Options, and dispatched to its command.
#ifndef LUNAVEL_REPLAY_CLI_H
#define LUNAVEL_REPLAY_CLI_H

#include <string>
#include <vector>

#include "Options.h"

namespace lunavel::replay {

// Throws UsageError for anything it cannot take.
Options parseArguments(const std::vector<std::string>& args);

std::string usageText();

// The whole program, parsing the command line and running its command: 0 on success, 1 for unreadable input or a failed
// run, 2 for a bad command line.
int runMain(int argc, char** argv);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_CLI_H
