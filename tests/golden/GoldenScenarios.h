// Fixed frame sequences run through the engine, and their outputs written as text rows with exact
// hexadecimal floats, shared by the golden test and the program that regenerates the golden file.
#ifndef LUNAVEL_TESTS_GOLDEN_SCENARIOS_H
#define LUNAVEL_TESTS_GOLDEN_SCENARIOS_H

#include <string>
#include <vector>

#include "SmoothAlgo.h"

namespace lunavel::golden {

struct GoldenStep {
    bool isReset;      // an engine reset instead of a frame
    SmoothInfo frame;  // unused for a reset
};

struct GoldenScenario {
    std::string name;  // one word: it starts every row of the scenario
    AlgoInfo algoInfo;
    std::string tuningXml;  // empty: no tuning file, the built-in defaults
    std::vector<GoldenStep> steps;
};

std::vector<GoldenScenario> goldenScenarios();

// One row per step: "name step frame return isResultValid frameIndex x y width height" or
// "name step reset return". Before each frame the output record holds kSentinel, so the fields a call
// leaves alone show up as the sentinel's values.
std::vector<std::string> runScenario(const GoldenScenario& scenario);

// The golden file: a comment header, then every scenario's rows in order.
std::string goldenFileText();

inline constexpr SmoothOutput kSentinel{true, -99, {-0.5f, -0.5f}, -99, -99};

}  // namespace lunavel::golden

#endif  // LUNAVEL_TESTS_GOLDEN_SCENARIOS_H
