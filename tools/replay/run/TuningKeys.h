// The tuning file's keys that the tool can set (sweeps write them into tuning files): one table, so that every
// feature that varies a tuning knows the same names, value types and elements.
#ifndef LUNAVEL_REPLAY_TUNING_KEYS_H
#define LUNAVEL_REPLAY_TUNING_KEYS_H

#include <tinyxml2.h>

#include <string>
#include <vector>

namespace lunavel::replay {

enum class KeyType { Double, Float, Int32 };

struct TuningKey {
    const char* name;  // as typed on the command line
    KeyType type;
    // Element paths under <Smooth> that the value sets; smoothBufferLen sets both of its lengths.
    std::vector<std::vector<const char*>> elements;
};

// In the order the tuning file's reader reads them.
const std::vector<TuningKey>& tuningKeys();

// Null for a name that is not a tuning key.
const TuningKey* findTuningKey(const std::string& name);

// The names, joined for a message: "a, b, c".
std::string tuningKeyNames();

// TEXT converts to the key's type, as the engine's reader would convert it.
bool valueSuits(const TuningKey& key, const std::string& text);

// Sets the key's elements under ROOT (created where missing) to TEXT.
void setTuningValue(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* root, const TuningKey& key,
                    const std::string& text);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_TUNING_KEYS_H
