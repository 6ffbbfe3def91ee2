// Every output field of fixed frame sequences, compared bit for bit with the committed golden file. The same
// file must pass on every target: a difference between x86-64 and aarch64 is a fault in the code.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GoldenScenarios.h"

namespace lunavel::golden {

// Names each CTest case after its scenario.
void PrintTo(const GoldenScenario& scenario, std::ostream* out) { *out << scenario.name; }

}  // namespace lunavel::golden

namespace {

using lunavel::golden::GoldenScenario;
using lunavel::golden::goldenScenarios;

// The golden file's rows, grouped by the scenario name that starts each row.
std::map<std::string, std::vector<std::string>> goldenRows() {
    std::ifstream in(LUNAVEL_GOLDEN_FILE);
    std::map<std::string, std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        rows[line.substr(0, line.find(' '))].push_back(line);
    }
    return rows;
}

class Golden : public ::testing::TestWithParam<GoldenScenario> {};

TEST_P(Golden, EveryOutputFieldMatches) {
    const GoldenScenario& scenario = GetParam();
    const std::vector<std::string> expected = goldenRows()[scenario.name];
    ASSERT_FALSE(expected.empty()) << "no rows for " << scenario.name << " in " << LUNAVEL_GOLDEN_FILE
                                   << "; regenerate with the target lunavel_golden_update";
    const std::vector<std::string> actual = lunavel::golden::runScenario(scenario);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i], expected[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Golden, ::testing::ValuesIn(goldenScenarios()));

TEST(GoldenFile, HoldsExactlyTheScenariosOfTheCode) {
    std::set<std::string> inCode;
    for (const GoldenScenario& scenario : goldenScenarios()) {
        inCode.insert(scenario.name);
    }
    std::set<std::string> inFile;
    for (const auto& entry : goldenRows()) {
        inFile.insert(entry.first);
    }
    EXPECT_EQ(inFile, inCode);
}

}  // namespace
