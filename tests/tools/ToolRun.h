// lunavel-replay's whole program run in the test's own process, as the command line would run it.
#ifndef LUNAVEL_TESTS_TOOL_RUN_H
#define LUNAVEL_TESTS_TOOL_RUN_H

#include <string>
#include <vector>

namespace lunavel::testing {

struct ToolRun {
    int status = 0;
    std::string out;
    std::string err;
};

// The exit status of `lunavel-replay ARGS...`; what it prints goes where the test's output goes.
int runReplay(std::vector<std::string> args);

// The same, with its standard output and standard error captured.
ToolRun runReplayCaptured(std::vector<std::string> args);

}  // namespace lunavel::testing

#endif  // LUNAVEL_TESTS_TOOL_RUN_H
