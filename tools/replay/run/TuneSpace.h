// What the tuner searches: one dimension per searched tuning key, each a short ascending list of values, and a
// tuning as one value index per dimension.
#ifndef LUNAVEL_REPLAY_TUNE_SPACE_H
#define LUNAVEL_REPLAY_TUNE_SPACE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "run/TuningKeys.h"

namespace lunavel::replay {

struct TuneDimension {
    const TuningKey* key = nullptr;
    // The element paths the value is written to: all of the key's, or the one the delay selects.
    std::vector<std::vector<const char*>> elements;
    std::vector<std::string> values;
    // The starting tuning's value: the --tuning file's, else the engine's own when a file leaves the key out.
    std::size_t startIndex = 0;
};

struct TuneSpace {
    int32_t delayNum = 0;
    std::vector<TuneDimension> dimensions;

    // Tunings in the grid: the product of the dimensions' sizes, saturated at SIZE_MAX.
    std::size_t gridSize() const;
    std::vector<std::size_t> startTuning() const;
};

// Every key of the table with a search, with the values it gives for DELAY; a value that BASE (the --tuning file,
// may be empty) sets and the list lacks is added in its place. With PER_AXIS, keys that have an x and a y key of
// their own are searched through those. Throws std::invalid_argument when PER_AXIS finds no such key.
TuneSpace buildTuneSpace(int32_t delayNum, bool perAxis, const std::string& basePath);

// The tuning file: BASE's text (the --tuning file, when it loads and has its <Smooth> root; else an empty
// <Smooth>) with the tuning's values set. The same tuning always gives the same bytes.
std::string tuningFileText(const TuneSpace& space, const std::vector<std::size_t>& tuning, const std::string& basePath);

// "name=value" for each dimension, joined by blanks.
std::string describeTuning(const TuneSpace& space, const std::vector<std::size_t>& tuning);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_TUNE_SPACE_H
