// What the tuner searches: one dimension per tuning key that the tool has a grid for, each a short ascending list
// of values, and a tuning as one value index per dimension.
#ifndef LUNAVEL_REPLAY_TUNE_SPACE_H
#define LUNAVEL_REPLAY_TUNE_SPACE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "run/RunTuning.h"
#include "run/TuningKeys.h"

namespace lunavel::replay {

struct TuneDimension {
    const TuningKey* key = nullptr;
    // The model's keys the value sets: all of the key's, or the one the delay selects.
    std::vector<const TuningKeySpec*> specs;
    // Written as a tuning file holds them.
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

// Every key with a grid, with the values it gives for DELAY within the key's range; the value of BASE (the
// --tuning file, or the defaults) joins the list where the list lacks it. With PER_AXIS, a key whose x and y
// values the model holds apart (KEY.x and KEY.y) is searched through those. Throws std::invalid_argument when
// PER_AXIS finds no such key.
TuneSpace buildTuneSpace(int32_t delayNum, bool perAxis, const RunTuning& base);

// BASE with the tuning's values set.
RunTuning tuningOf(const TuneSpace& space, const std::vector<std::size_t>& tuning, const RunTuning& base);

// "name=value" for each dimension, joined by blanks.
std::string describeTuning(const TuneSpace& space, const std::vector<std::size_t>& tuning);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_TUNE_SPACE_H
