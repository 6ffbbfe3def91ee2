// The tuning keys as the tool's command line names them (--sweep, the tuner's dimensions): every numeric key of
// the tuning model under its own name, and an element that holds several keys (smoothBufferLen) for all of them
// at once. Names, elements, types and ranges all come from the model (engine/Tuning.h).
#ifndef LUNAVEL_REPLAY_TUNING_KEYS_H
#define LUNAVEL_REPLAY_TUNING_KEYS_H

#include <string>
#include <vector>

#include "engine/Tuning.h"

namespace lunavel::replay {

struct TuningKey {
    std::string name;
    // The model's keys a value sets: one, or every key under the element.
    std::vector<const TuningKeySpec*> specs;
};

// The model's keys in its order, each element that holds several keys first where its first key stands.
const std::vector<TuningKey>& tuningKeys();

// Null for a name that is not a tuning key.
const TuningKey* findTuningKey(const std::string& name);

// The names, joined for a message: "a, b, c".
std::string tuningKeyNames();

// TEXT is a plain number of the key's type (the tool takes no trailing text, which the engine's reader would
// drop) and converts as the engine's reader converts it.
bool valueSuits(const TuningKey& key, const std::string& text);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_TUNING_KEYS_H
