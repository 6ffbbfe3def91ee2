// Every stored input of the two reader fuzz targets, the seeds and the inputs that once broke the contract,
// replayed through the same scenarios.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ReaderScenarios.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

// Collects the files under corpus and regressions for one reader, then runs each through that
// reader's scenario, where an empty string means the contract held.
std::vector<fs::path> storedInputs(const std::string& target) {
    std::vector<fs::path> inputs;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path folder = fs::path(LUNAVEL_FUZZ_INPUTS_DIR) / kind / target;
        // directory_iterator throws on a missing folder, so a target without, say, a regressions
        // folder contributes just its other inputs.
        if (!fs::is_directory(folder)) {
            continue;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                inputs.push_back(entry.path());
            }
        }
    }
    // Directory iteration order is unspecified; sorting makes the order of runs and failure output
    // repeatable.
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

TEST(FuzzReaderReplay, StoredInputsKeepTheReadersContract) {
    const struct {
        const char* target;
        std::string (*scenario)(const uint8_t*, std::size_t);
    } targets[] = {{"csv", lunavel::fuzz::runCsvReaderScenario}, {"log", lunavel::fuzz::runLogReaderScenario}};
    for (const auto& target : targets) {
        const std::vector<fs::path> inputs = storedInputs(target.target);
        // With no inputs the loop below would pass without testing anything, so an empty set fails
        // and ends the test before later targets.
        ASSERT_FALSE(inputs.empty()) << target.target;
        for (const fs::path& input : inputs) {
            SCOPED_TRACE(input.string());
            const std::string text = lunavel::testing::readWholeFile(input.string());
            EXPECT_EQ(target.scenario(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "");
        }
    }
}

}  // namespace
