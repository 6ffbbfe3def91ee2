// Every stored fuzz input, the seed corpora and the inputs that once broke the
// contract, replayed through the same scenarios as the fuzz targets: the library's
// and the replay tool's readers'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ReaderScenarios.h"
#include "Scenarios.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

// Replays stored files without a fuzzer: storedInputs gathers the paths for a target, and each
// test expects an empty string from the matching scenario. A mismatch is recorded while the loop
// goes on, so one run can report several broken inputs. A crash inside a scenario still ends the
// run.
std::vector<fs::path> storedInputs(const std::string& target) {
    std::vector<fs::path> inputs;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path folder = fs::path(LUNAVEL_FUZZ_INPUTS_DIR) / kind / target;
        if (!fs::is_directory(folder)) {
            continue;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                inputs.push_back(entry.path());
            }
        }
    }
    // Compares whole paths, so corpus files come before regressions files whatever order the file
    // system lists them in.
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// The conversion to uint8_t keeps the bits, so a char of -1 becomes 0xff; zero bytes are copied
// too, since the iterators set the length.
std::vector<uint8_t> bytesOf(const fs::path& path) {
    const std::string text = lunavel::testing::readWholeFile(path.string());
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(FuzzReplay, BoundaryInputsKeepTheContract) {
    const std::vector<fs::path> inputs = storedInputs("boundary");
    ASSERT_FALSE(inputs.empty());
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        const std::vector<uint8_t> bytes = bytesOf(input);
        EXPECT_EQ(lunavel::fuzz::runBoundaryScenario(bytes.data(), bytes.size()), "");
    }
}

TEST(FuzzReplay, TuningInputsKeepTheContract) {
    const std::vector<fs::path> inputs = storedInputs("tuning");
    ASSERT_FALSE(inputs.empty());
    // One folder serves all inputs, which share the path ending in pq_smooth.xml, so it has to
    // outlive the loop.
    const lunavel::testing::TempFolder scratch;
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        const std::vector<uint8_t> bytes = bytesOf(input);
        EXPECT_EQ(lunavel::fuzz::runTuningScenario(bytes.data(), bytes.size(), scratch.path() + "pq_smooth.xml"), "");
    }
}

TEST(FuzzReaderReplay, StoredInputsKeepTheReadersContract) {
    const struct {
        const char* target;
        std::string (*scenario)(const uint8_t*, std::size_t);
    } targets[] = {{"csv", lunavel::fuzz::runCsvReaderScenario}, {"log", lunavel::fuzz::runLogReaderScenario}};
    for (const auto& target : targets) {
        const std::vector<fs::path> inputs = storedInputs(target.target);
        // An empty loop would pass unnoticed, so a target without inputs fails by name; ASSERT
        // also leaves the test, so log is not reached when csv has none.
        ASSERT_FALSE(inputs.empty()) << target.target;
        for (const fs::path& input : inputs) {
            SCOPED_TRACE(input.string());
            const std::string text = lunavel::testing::readWholeFile(input.string());
            EXPECT_EQ(target.scenario(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "");
        }
    }
}

}  // namespace
