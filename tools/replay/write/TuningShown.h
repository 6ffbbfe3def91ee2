// How the outputs show the tuning in force: the opt-in keys that are on, after the keys every engine line shows.
#ifndef LUNAVEL_REPLAY_TUNING_SHOWN_H
#define LUNAVEL_REPLAY_TUNING_SHOWN_H

#include <string>
#include <vector>

#include "engine/Tuning.h"

namespace lunavel::replay {

// The keys of the model that are off unless a tuning turns them on.
std::vector<const TuningKeySpec*> optInKeys();

// The key is on in TUNING, as the engine takes it (holdRadius above 0, resetOnLost 1, the trend's smoothing
// between 0 and 1, its follow mode with the hold radius on); any other opt-in key away from its default.
bool optInIsOn(const Tuning& tuning, const TuningKeySpec& key);

// The unit the outputs give the key's value: "px", or empty.
std::string tuningUnit(const TuningKeySpec& key);

// The value as the outputs show it, "%g" with its unit: "6 px".
std::string shownValue(const Tuning& tuning, const TuningKeySpec& key);

// ", holdRadius 6 px, resetOnLost 1" for the opt-in keys that are on; empty when none is.
std::string optInKeysOn(const Tuning& tuning);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_TUNING_SHOWN_H
