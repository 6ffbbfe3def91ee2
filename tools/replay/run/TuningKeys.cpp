/*
 * Derives the command line's keys from the model's specs and checks value texts against them.
 * tuningKeys builds the list once, and the name lookup and the joined names read that same list.
 * Its entries point at the model's specs rather than copying them, so those must outlive the list.
 */
#include "run/TuningKeys.h"

#include <cstring>

#include "read/Numbers.h"

namespace lunavel::replay {

const std::vector<TuningKey>& tuningKeys() {
    static const std::vector<TuningKey> keys = [] {
        std::vector<TuningKey> out;
        const std::vector<TuningKeySpec>& specs = tuningKeySpecs();
        for (std::size_t k = 0; k < specs.size(); ++k) {
            const TuningKeySpec& modelKey = specs[k];
            if (modelKey.type == TuningType::Text) {
                continue;  // a folder, not a value to vary
            }
            // A group starts where the element differs from the spec before it. Specs of one
            // element must therefore stand next to each other, or the element would get a second
            // group.
            const bool firstUnderElement =
                modelKey.child != nullptr && (k == 0 || std::strcmp(specs[k - 1].element, modelKey.element) != 0);
            if (firstUnderElement) {
                TuningKey group{modelKey.element, {}};
                for (std::size_t j = k; j < specs.size() && std::strcmp(specs[j].element, modelKey.element) == 0; ++j) {
                    group.specs.push_back(&specs[j]);
                }
                out.push_back(group);
            }
            out.push_back(TuningKey{modelKey.name, {&modelKey}});
        }
        return out;
    }();
    return keys;
}

const TuningKey* findTuningKey(const std::string& name) {
    for (const TuningKey& key : tuningKeys()) {
        if (name == key.name) {
            return &key;
        }
    }
    return nullptr;
}

std::string tuningKeyNames() {
    std::string names;
    for (const TuningKey& key : tuningKeys()) {
        names += (names.empty() ? "" : ", ") + key.name;
    }
    return names;
}

// The first spec's type decides how the text is parsed for the whole key, then every spec must
// accept it into a scratch tuning. After one refusal the remaining conversions are skipped.
bool valueSuits(const TuningKey& key, const std::string& text) {
    bool plain = false;
    switch (key.specs.front()->type) {
        case TuningType::Double: {
            double v = 0.0;
            plain = readDouble(text, v);
            break;
        }
        case TuningType::Float: {
            float v = 0.0f;
            plain = readFloat(text, v);
            break;
        }
        case TuningType::Int32: {
            int32_t v = 0;
            plain = readInt32(text, v);
            break;
        }
        case TuningType::Text: plain = true; break;
    }
    Tuning scratch;
    for (const TuningKeySpec* modelKey : key.specs) {
        plain = plain && setTuningText(scratch, *modelKey, text.c_str());
    }
    return plain;
}

}  // namespace lunavel::replay
