#include "run/TuneSpace.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "read/Numbers.h"

namespace lunavel::replay {

namespace {

double numberOf(const std::string& text) {
    double value = 0.0;
    readDouble(text, value);
    return value;
}

// The value the base file gives the element at PATH, in the key's type and printed back plainly; empty when the
// file does not set it (or the engine would not take its text).
std::string baseValue(const tinyxml2::XMLElement* root, const TuningKey& key, const std::vector<const char*>& path) {
    const tinyxml2::XMLElement* element = root;
    for (const char* name : path) {
        element = element == nullptr ? nullptr : element->FirstChildElement(name);
    }
    if (element == nullptr) {
        return "";
    }
    char text[48];
    switch (key.type) {
        case KeyType::Int32: {
            int value = 0;
            if (element->QueryIntText(&value) != tinyxml2::XML_SUCCESS) {
                return "";
            }
            return std::to_string(value);
        }
        case KeyType::Double: {
            double value = 0.0;
            if (element->QueryDoubleText(&value) != tinyxml2::XML_SUCCESS) {
                return "";
            }
            std::snprintf(text, sizeof text, "%.17g", value);
            return text;
        }
        case KeyType::Float: {
            float value = 0.0f;
            if (element->QueryFloatText(&value) != tinyxml2::XML_SUCCESS) {
                return "";
            }
            return exactFloat(value);
        }
    }
    return "";
}

TuneDimension dimensionOf(const TuningKey& key, int32_t delayNum, const tinyxml2::XMLElement* base) {
    TuneDimension dimension;
    dimension.key = &key;
    dimension.values = key.search.values(delayNum);
    if (key.delaySelectsElement) {
        dimension.elements = {key.elements[delayNum != 0 ? 0 : 1]};
    } else {
        dimension.elements = key.elements;
    }
    std::string start = base != nullptr ? baseValue(base, key, dimension.elements.front()) : "";
    if (start.empty()) {
        start = key.search.defaultValue(delayNum);
    }
    const double wanted = numberOf(start);
    auto at = std::find_if(dimension.values.begin(), dimension.values.end(),
                           [&](const std::string& v) { return numberOf(v) >= wanted; });
    if (at == dimension.values.end() || numberOf(*at) != wanted) {
        at = dimension.values.insert(at, start);
    }
    dimension.startIndex = static_cast<std::size_t>(at - dimension.values.begin());
    return dimension;
}

}  // namespace

std::size_t TuneSpace::gridSize() const {
    std::size_t size = 1;
    for (const TuneDimension& d : dimensions) {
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

TuneSpace buildTuneSpace(int32_t delayNum, bool perAxis, const std::string& basePath) {
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);  // as the engine reads it
    const tinyxml2::XMLElement* base = nullptr;
    if (!basePath.empty() && doc.LoadFile(basePath.c_str()) == tinyxml2::XML_SUCCESS) {
        base = doc.FirstChildElement("Smooth");
    }
    TuneSpace space;
    space.delayNum = delayNum;
    bool split = false;
    std::vector<std::string> replaced;
    for (const TuningKey& key : tuningKeys()) {
        if (perAxis && key.perAxis.size() == 2) {
            replaced.insert(replaced.end(), {key.perAxis[0], key.perAxis[1]});
        }
    }
    for (const TuningKey& key : tuningKeys()) {
        if (key.search.values == nullptr) {
            continue;
        }
        if (perAxis && key.perAxis.size() == 2) {
            split = true;
            continue;  // its x and y keys stand in for it
        }
        const bool axisKey = std::find(replaced.begin(), replaced.end(), key.name) != replaced.end();
        if (axisKey && !perAxis) {
            continue;
        }
        space.dimensions.push_back(dimensionOf(key, delayNum, base));
    }
    if (perAxis && !split) {
        throw std::invalid_argument(
            "--per-axis: the tuning file holds one staticThres for both axes (no tuning key has separate x and y "
            "values), so x and y cannot be searched apart");
    }
    return space;
}

std::string tuningFileText(const TuneSpace& space, const std::vector<std::size_t>& tuning,
                           const std::string& basePath) {
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2::XMLElement* root = loadTuningRoot(doc, basePath);
    for (std::size_t d = 0; d < space.dimensions.size(); ++d) {
        const TuneDimension& dimension = space.dimensions[d];
        for (const std::vector<const char*>& path : dimension.elements) {
            setTuningElement(doc, root, path, dimension.values[tuning[d]]);
        }
    }
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    return printer.CStr();
}

std::string describeTuning(const TuneSpace& space, const std::vector<std::size_t>& tuning) {
    std::string text;
    for (std::size_t d = 0; d < space.dimensions.size(); ++d) {
        text += (d == 0 ? "" : " ") + std::string(space.dimensions[d].key->name) + "=" +
                space.dimensions[d].values[tuning[d]];
    }
    return text;
}

}  // namespace lunavel::replay
