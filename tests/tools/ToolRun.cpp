/*
 * Runs the replay program's entry point in-process by building an argument vector, optionally with
 * gtest's capture around the call.
 */
#include "ToolRun.h"

#include <gtest/gtest.h>

#include "Cli.h"

namespace lunavel::testing {

int runReplay(std::vector<std::string> args) {
    args.insert(args.begin(), "lunavel-replay");
    std::vector<char*> argv;
    for (std::string& arg : args) {
        // Pointers are taken only after the insertion, which may move the strings; args outlives
        // the call.
        argv.push_back(arg.data());
    }
    return replay::runMain(static_cast<int>(argv.size()), argv.data());
}

ToolRun runReplayCaptured(std::vector<std::string> args) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    ToolRun run;
    run.status = runReplay(std::move(args));
    run.out = ::testing::internal::GetCapturedStdout();
    run.err = ::testing::internal::GetCapturedStderr();
    return run;
}

}  // namespace lunavel::testing
