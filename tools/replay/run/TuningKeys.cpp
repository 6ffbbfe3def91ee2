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

std::vector<std::string> bufferLengths(int32_t delayNum) {
    // The engine needs delayNum + 2 frames or more; past about 15 frames of history a window lags a walker.
    std::vector<std::string> values;
    for (int32_t length = delayNum + 2; length <= delayNum + 15; ++length) {
        values.push_back(std::to_string(length));
    }
    return values;
}

std::string defaultBufferLength(int32_t delayNum) { return std::to_string(delayNum == 0 ? 5 : 2 * delayNum + 1); }

// The engine truncates sigma to a whole number of frames; fractions would only repeat a kernel.
std::vector<std::string> sigmas(int32_t) { return {"1", "2", "3", "4", "5", "6", "7", "8", "10", "12", "15", "20"}; }

std::vector<std::string> staticThresholds(int32_t) {
    return {"0.5", "1", "1.5", "2", "3", "4", "5", "6", "8", "10", "12", "15", "20", "25", "30", "40"};
}

std::vector<std::string> holdRadii(int32_t) {
    return {"0", "1", "2", "3", "4", "6", "8", "10", "12", "16", "20", "24", "32"};
}

std::vector<std::string> offOn(int32_t) { return {"0", "1"}; }

std::string zero(int32_t) { return "0"; }
std::string five(int32_t) { return "5"; }
std::string twenty(int32_t) { return "20"; }

}  // namespace

const std::vector<TuningKey>& tuningKeys() {
    static const std::vector<TuningKey> keys = {
        {"smoothBufferLen",
         KeyType::Int32,
         {{"smoothBufferLen", "delay"}, {"smoothBufferLen", "noDelay"}},
         {bufferLengths, defaultBufferLength},
         true,
         {}},
        {"gaussianSigma", KeyType::Double, {{"gaussianSigma"}}, {sigmas, five}, false, {}},
        {"staticThres", KeyType::Float, {{"staticThres"}}, {staticThresholds, twenty}, false, {}},
        // Opt-in keys, off (0) by default: holdRadius in pixels, resetOnLost 1 for on.
        {"holdRadius", KeyType::Float, {{"holdRadius"}}, {holdRadii, zero}, false, {}},
        {"resetOnLost", KeyType::Int32, {{"resetOnLost"}}, {offOn, zero}, false, {}},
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

tinyxml2::XMLElement* loadTuningRoot(tinyxml2::XMLDocument& doc, const std::string& basePath) {
    tinyxml2::XMLElement* root = nullptr;
    if (!basePath.empty() && doc.LoadFile(basePath.c_str()) == tinyxml2::XML_SUCCESS) {
        root = doc.FirstChildElement("Smooth");
    }
    if (root == nullptr) {
        doc.Clear();
        root = doc.NewElement("Smooth");
        doc.InsertEndChild(root);
    }
    return root;
}

void setTuningValue(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* root, const TuningKey& key,
                    const std::string& text) {
    for (const std::vector<const char*>& path : key.elements) {
        setTuningElement(doc, root, path, text);
    }
}

void setTuningElement(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* root, const std::vector<const char*>& path,
                      const std::string& text) {
    tinyxml2::XMLElement* element = root;
    for (const char* name : path) {
        element = childOf(doc, element, name);
    }
    element->SetText(text.c_str());
}

}  // namespace lunavel::replay
