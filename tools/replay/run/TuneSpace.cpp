/*
 * Builds the space the tuner searches and turns index lists back into tunings. buildTuneSpace
 * walks the model's keys, keeps those with a row in kGrids and has dimensionOf make an ascending
 * list of value texts for each, with the starting value among them. tuningOf and describeTuning
 * then read a tuning as one index per dimension, so an index list means something only together
 * with the space it was made for.
 */
#include "run/TuneSpace.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "read/Numbers.h"

namespace lunavel::replay {

namespace {

// Lets dimensionOf compare values as numbers, so that different spellings of one number, such as 2
// and 2.0, match.
double numberOf(const std::string& text) {
    double value = 0.0;
    readDouble(text, value);
    return value;
}

// The engine needs delayNum + 2 frames or more; past about 15 frames of history a window lags a walker.
std::vector<double> bufferLengths(int32_t delayNum) {
    std::vector<double> values;
    // Both ends are included, so there are fourteen lengths at any delay: a delay of 3 gives 5 to
    // 18.
    for (int32_t length = delayNum + 2; length <= delayNum + 15; ++length) {
        values.push_back(length);
    }
    return values;
}

// The engine truncates sigma to a whole number of frames; fractions would only repeat a kernel.
std::vector<double> sigmas(int32_t) { return {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 15, 20}; }

// The unused delay parameter is there to fit Grid::values. These lists must ascend, because
// dimensionOf finds the starting value's place by scanning for the first value not below it.
std::vector<double> staticThresholds(int32_t) { return {0.5, 1, 1.5, 2, 3, 4, 5, 6, 8, 10, 12, 15, 20, 25, 30, 40}; }

std::vector<double> holdRadii(int32_t) { return {0, 1, 2, 3, 4, 6, 8, 10, 12, 16, 20, 24, 32}; }

std::vector<double> offOn(int32_t) { return {0, 1}; }

// The keys the tuner searches, with the values it tries; each list is cut to the key's range.
struct Grid {
    const char* key;
    std::vector<double> (*values)(int32_t delayNum);
};

// Names must match those of tuningKeys exactly. A key without a row here is not searched and keeps
// its value from the base tuning.
const Grid kGrids[] = {
    {"smoothBufferLen", bufferLengths}, {"gaussianSigma", sigmas}, {"staticThres", staticThresholds},
    {"holdRadius", holdRadii},          {"resetOnLost", offOn},
};

const Grid* gridOf(const std::string& name) {
    for (const Grid& grid : kGrids) {
        if (name == grid.key) {
            return &grid;
        }
    }
    return nullptr;
}

TuneDimension dimensionOf(const TuningKey& key, const Grid& grid, int32_t delayNum, const Tuning& start) {
    TuneDimension dimension;
    // Points into the static list behind tuningKeys, so it stays valid when the space is copied.
    dimension.key = &key;
    const TuningKeySpec& selected = bufferLengthKey(delayNum);
    // Matched by address. If the key covers the buffer length the delay selects, only that one is
    // set; otherwise a value goes to all of the key's specs.
    const bool delaySelects = std::find(key.specs.begin(), key.specs.end(), &selected) != key.specs.end();
    dimension.specs = delaySelects ? std::vector<const TuningKeySpec*>{&selected} : key.specs;
    // The first spec stands for all of them in range, text form and starting value, so the list
    // must not be empty.
    const TuningKeySpec& modelKey = *dimension.specs.front();
    Tuning scratch;
    for (const double value : grid.values(delayNum)) {
        // Passing each value through a scratch tuning yields the text the model itself writes for
        // it; values outside the key's range are dropped.
        if (tuningInRange(modelKey, value) && setTuningNumber(scratch, modelKey, value)) {
            dimension.values.push_back(tuningText(scratch, modelKey));
        }
    }
    const std::string text = tuningText(start, modelKey);
    const double wanted = numberOf(text);
    auto at = std::find_if(dimension.values.begin(), dimension.values.end(),
                           [&](const std::string& v) { return numberOf(v) >= wanted; });
    // The end test comes first, as the iterator cannot be read there. A staticThres start of 7
    // stops at 8 and is inserted before it; with no value cut by the range, startIndex is then 8.
    // insert invalidates the old iterator, so its return value is taken.
    if (at == dimension.values.end() || numberOf(*at) != wanted) {
        at = dimension.values.insert(at, text);
    }
    dimension.startIndex = static_cast<std::size_t>(at - dimension.values.begin());
    return dimension;
}

}  // namespace

std::size_t TuneSpace::gridSize() const {
    std::size_t size = 1;
    for (const TuneDimension& d : dimensions) {
        // Dividing the limit first detects overflow before the multiplication could wrap. A
        // dimension without values skips the division by zero and makes the product 0.
        if (d.values.size() != 0 && size > std::numeric_limits<std::size_t>::max() / d.values.size()) {
            return std::numeric_limits<std::size_t>::max();
        }
        size *= d.values.size();
    }
    return size;
}

std::vector<std::size_t> TuneSpace::startTuning() const {
    std::vector<std::size_t> tuning;
    for (const TuneDimension& d : dimensions) {
        tuning.push_back(d.startIndex);
    }
    return tuning;
}

TuneSpace buildTuneSpace(int32_t delayNum, bool perAxis, const RunTuning& base) {
    const Tuning start = base.forDelay(delayNum);
    TuneSpace space;
    space.delayNum = delayNum;
    bool split = false;
    for (const TuningKey& key : tuningKeys()) {
        const Grid* grid = gridOf(key.name);
        if (grid == nullptr) {
            continue;
        }
        const TuningKey* x = findTuningKey(key.name + ".x");
        const TuningKey* y = findTuningKey(key.name + ".y");
        // Without both halves the key is searched whole, even with PER_AXIS. The halves have no
        // row in kGrids under their own names, so the loop does not add them a second time.
        if (perAxis && x != nullptr && y != nullptr) {
            split = true;
            space.dimensions.push_back(dimensionOf(*x, *grid, delayNum, start));
            space.dimensions.push_back(dimensionOf(*y, *grid, delayNum, start));
            continue;
        }
        space.dimensions.push_back(dimensionOf(key, *grid, delayNum, start));
    }
    // One split key is enough; the error is only for a space in which no key could be split.
    if (perAxis && !split) {
        throw std::invalid_argument(
            "--per-axis: the tuning file holds one staticThres for both axes (no tuning key has separate x and y "
            "values), so x and y cannot be searched apart");
    }
    return space;
}

// Keys outside the space keep BASE's values. Indices are not checked, so each must lie within its
// dimension's list.
RunTuning tuningOf(const TuneSpace& space, const std::vector<std::size_t>& tuning, const RunTuning& base) {
    RunTuning out = base;
    for (std::size_t d = 0; d < space.dimensions.size(); ++d) {
        for (const TuningKeySpec* modelKey : space.dimensions[d].specs) {
            out.set(*modelKey, space.dimensions[d].values[tuning[d]]);
        }
    }
    return out;
}

std::string describeTuning(const TuneSpace& space, const std::vector<std::size_t>& tuning) {
    std::string text;
    for (std::size_t d = 0; d < space.dimensions.size(); ++d) {
        // Uses the name of the searched key, so an element such as smoothBufferLen appears under
        // that name even where only the length the delay selects is set.
        text += (d == 0 ? "" : " ") + space.dimensions[d].key->name + "=" + space.dimensions[d].values[tuning[d]];
    }
    return text;
}

}  // namespace lunavel::replay
