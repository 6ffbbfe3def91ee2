#include "run/TuningKeys.h"

#include "read/Numbers.h"

namespace lunavel::replay {

namespace {

tinyxml2::XMLElement* childOf(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* parent, const char* name) {
    tinyxml2::XMLElement* child = parent->FirstChildElement(name);
    if (child == nullptr) {
        child = doc.NewElement(name);
        parent->InsertEndChild(child);
    }
    return child;
}

}  // namespace

const std::vector<TuningKey>& tuningKeys() {
    static const std::vector<TuningKey> keys = {
        {"smoothBufferLen", KeyType::Int32, {{"smoothBufferLen", "delay"}, {"smoothBufferLen", "noDelay"}}},
        {"gaussianSigma", KeyType::Double, {{"gaussianSigma"}}},
        {"staticThres", KeyType::Float, {{"staticThres"}}},
        {"holdRadius", KeyType::Float, {{"holdRadius"}}},
        {"resetOnLost", KeyType::Int32, {{"resetOnLost"}}},
    };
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
    const std::vector<TuningKey>& keys = tuningKeys();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        names += (k == 0 ? "" : ", ") + std::string(keys[k].name);
    }
    return names;
}

bool valueSuits(const TuningKey& key, const std::string& text) {
    switch (key.type) {
        case KeyType::Double: {
            double v = 0.0;
            return readDouble(text, v);
        }
        case KeyType::Float: {
            float v = 0.0f;
            return readFloat(text, v);
        }
        case KeyType::Int32: {
            int32_t v = 0;
            return readInt32(text, v);
        }
    }
    return false;
}

void setTuningValue(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* root, const TuningKey& key,
                    const std::string& text) {
    for (const std::vector<const char*>& path : key.elements) {
        tinyxml2::XMLElement* element = root;
        for (const char* name : path) {
            element = childOf(doc, element, name);
        }
        element->SetText(text.c_str());
    }
}

}  // namespace lunavel::replay
