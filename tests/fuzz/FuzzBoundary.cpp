// libFuzzer entry: the public boundary under arbitrary call sequences.
#include <android/log.h>

#include <cstdio>
#include <cstdlib>

#include "Scenarios.h"

namespace {

// Silences the Android log once at start-up, then hands each input to the boundary scenario and
// aborts on a non-empty result, since libFuzzer keeps an input as a finding when the process dies
// on it.
void discard(const __android_logger_data*, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __android_log_set_logger(discard);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string failure = lunavel::fuzz::runBoundaryScenario(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "contract broken: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
