// Writes the golden file from the current engine: lunavel_golden_regenerate PATH.
// Run it (or the build target lunavel_golden_update) only after a deliberate change of the engine's outputs,
// and review the difference before committing it.
#include <android/log.h>

#include <cstdio>
#include <fstream>

#include "GoldenScenarios.h"

namespace {

void discard(const __android_logger_data*, const char*) {}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GOLDEN_FILE\n", argv[0]);
        return 2;
    }
    __android_log_set_logger(discard);
    const std::string text = lunavel::golden::goldenFileText();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("wrote %s\n", argv[1]);
    return 0;
}
