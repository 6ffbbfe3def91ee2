// The tuning file's keys that the tool can set (sweeps and the tuner write them into tuning files): one table, so
// that every feature that varies a tuning knows the same names, value types, elements and useful values.
#ifndef LUNAVEL_REPLAY_TUNING_KEYS_H
#define LUNAVEL_REPLAY_TUNING_KEYS_H

#include <tinyxml2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lunavel::replay {

enum class KeyType { Double, Float, Int32 };

// What --tune tries for a key, given the engine's delayNum: values in ascending order, each one the engine takes
// and can use, written as the file would hold them, and the value in force when the file leaves the key out.
// A key whose `values` is null is never searched.
struct TuningSearch {
    std::vector<std::string> (*values)(int32_t delayNum) = nullptr;
    std::string (*defaultValue)(int32_t delayNum) = nullptr;
};

struct TuningKey {
    const char* name;  // as typed on the command line
    KeyType type;
    // Element paths under <Smooth> that the value sets; smoothBufferLen sets both of its lengths.
    std::vector<std::vector<const char*>> elements;
    TuningSearch search;
    // The engine reads elements[0] when delayNum is not 0 and elements[1] when it is: the tuner sets only that one.
    bool delaySelectsElement = false;
    // Names of two keys of this table that hold the x and the y value apart; --per-axis searches those instead.
    // Empty: one value serves both axes.
    std::vector<const char*> perAxis;
};

// In the order the tuning file's reader reads them.
const std::vector<TuningKey>& tuningKeys();

// Null for a name that is not a tuning key.
const TuningKey* findTuningKey(const std::string& name);

// The names, joined for a message: "a, b, c".
std::string tuningKeyNames();

// TEXT converts to the key's type, as the engine's reader would convert it.
bool valueSuits(const TuningKey& key, const std::string& text);

// The <Smooth> root of the tuning file at BASEPATH loaded into DOC, when it loads and has one; otherwise DOC
// is cleared and holds a new, empty root.
tinyxml2::XMLElement* loadTuningRoot(tinyxml2::XMLDocument& doc, const std::string& basePath);

// Sets the key's elements under ROOT (created where missing) to TEXT.
void setTuningValue(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* root, const TuningKey& key,
                    const std::string& text);

// Sets the one element path PATH under ROOT (created where missing) to TEXT.
void setTuningElement(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* root, const std::vector<const char*>& path,
                      const std::string& text);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_TUNING_KEYS_H
