// What the command line of lunavel-replay asks for, as Cli.cpp parses it and the commands take it.
#ifndef LUNAVEL_REPLAY_OPTIONS_H
#define LUNAVEL_REPLAY_OPTIONS_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "read/Input.h"
#include "read/VideoTracking.h"
#include "run/Sweep.h"

namespace lunavel::replay {

struct Options {
    std::vector<std::string> inputs;
    std::string tuning;
    std::optional<int32_t> delay;
    std::optional<int32_t> streamType;
    std::string out = "./replay-out";
    bool dump = false;
    std::vector<std::string> sweep;
    uint64_t maxRuns = kDefaultMaxRuns;  // the sweep's cap on inputs x combinations
    Geometry geometry;
    bool trackingSizeGiven = false;
    bool eisInputGiven = false;
    bool eisOutputGiven = false;
    // Video: the EIS output image of the frames replayed, or the footage to track a subject in.
    std::string video;
    int64_t videoOffset = 0;
    std::optional<TrackRequest> track;
    std::string compareTuning;
    bool help = false;
    // --tune and its options
    bool tune = false;
    std::vector<std::string> still;
    std::optional<int32_t> budget;
    std::optional<int32_t> maxAway;
    bool perAxis = false;
    std::optional<int32_t> threads;
};

// FOLDER/NAME.
inline std::string inFolder(const std::string& folder, const std::string& name) {
    return (std::filesystem::path(folder) / name).string();
}

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_OPTIONS_H
