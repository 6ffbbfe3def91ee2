// libFuzzer entry: arbitrary bytes through the replay tool's log reader.
#include <cstdio>
#include <cstdlib>

#include "ReaderScenarios.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string failure = lunavel::fuzz::runLogReaderScenario(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "contract broken: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
