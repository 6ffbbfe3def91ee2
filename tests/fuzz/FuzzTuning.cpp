// libFuzzer entry: arbitrary bytes as the tuning file.
#include <android/log.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Scenarios.h"

namespace {

// Points every run at one per-process file path, which LLVMFuzzerInitialize has to set before the
// first input, and aborts when the tuning scenario reports a broken contract.
void discard(const __android_logger_data*, const char*) {}

// One file per fuzzing process, rewritten for every input.
std::string& tuningPath() {
    static std::string path;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __android_log_set_logger(discard);
    const char* folder = std::getenv("TMPDIR");
    tuningPath() = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/lunavel-fuzz-tuning-" +
                   std::to_string(static_cast<long long>(getpid())) + ".xml";
    // Registered after tuningPath() has built its static string, so at exit this handler runs
    // before that string is destroyed and can still read the path.
    std::atexit([] { std::remove(tuningPath().c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string failure = lunavel::fuzz::runTuningScenario(data, size, tuningPath());
    if (!failure.empty()) {
        std::fprintf(stderr, "contract broken: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
