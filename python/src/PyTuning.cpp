#include "PyTuning.h"

#include <pybind11/pybind11.h>
#include <tinyxml2.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "engine/TuningFile.h"

namespace lunavel::python {

namespace {

std::string keyNames() {
    std::string names;
    for (const TuningKeySpec& key : tuningKeySpecs()) {
        names += (names.empty() ? "" : ", ") + std::string(key.name);
    }
    return names;
}

std::string number(double value) {
    std::ostringstream text;
    text.precision(17);
    text << value;
    return text.str();
}

// A buffer length whose default the delay chooses: the engine of one delay and of another read it differently
// unless a file or a caller set it.
bool dependsOnDelay(const PyTuning& tuning, const TuningKeySpec& key) {
    if (key.type != TuningType::Int32 || key.int32Field == nullptr) {
        return false;
    }
    return tuning.resolve(0).*key.int32Field != tuning.resolve(1).*key.int32Field;
}

}  // namespace

const TuningKeySpec& tuningKey(const std::string& name) {
    if (const TuningKeySpec* key = findTuningKeySpec(name)) {
        return *key;
    }
    throw std::out_of_range("\"" + name + "\" is not a tuning key; the keys are " + keyNames());
}

PyTuning PyTuning::fromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errno = errno != 0 ? errno : ENOENT;
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
        throw pybind11::error_already_set();
    }
    PyTuning tuning =
        fromText(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), path);
    tuning.path_ = path;
    return tuning;
}

PyTuning PyTuning::fromText(std::string text, const std::string& path) {
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    const tinyxml2::XMLError error = doc.Parse(text.data(), text.size());
    if (error != tinyxml2::XML_SUCCESS) {
        throw TuningError(path + " does not load as XML (" + tinyxml2::XMLDocument::ErrorIDToName(error) +
                          "); the engine would take the built-in defaults");
    }
    if (doc.FirstChildElement("Smooth") == nullptr) {
        throw TuningError(path + " has no top-level <Smooth> element; the engine would take the built-in defaults");
    }
    PyTuning tuning;
    tuning.fileText_ = std::move(text);
    return tuning;
}

PyTuning PyTuning::restore(std::string fileText, std::string path, std::vector<std::pair<std::string, Value>> set) {
    PyTuning tuning;
    tuning.fileText_ = std::move(fileText);
    tuning.path_ = std::move(path);
    for (const auto& [name, value] : set) {
        tuning.set(name, value);
    }
    return tuning;
}

void PyTuning::set(const std::string& name, const Value& value) {
    const TuningKeySpec& key = tuningKey(name);
    Tuning probe = resolve(0);
    if (key.type == TuningType::Text) {
        if (!std::holds_alternative<std::string>(value)) {
            throw std::invalid_argument(name + " takes a text");
        }
    } else {
        if (!std::holds_alternative<double>(value)) {
            throw std::invalid_argument(name + " takes a number");
        }
        const double v = std::get<double>(value);
        if (!setTuningNumber(probe, key, v)) {
            throw std::invalid_argument(name + " = " + number(v) + " is not a value the key holds (" +
                                        (key.type == TuningType::Int32 ? "a whole number" : "a finite number") + ")");
        }
        if (!tuningInRange(key, v)) {
            throw std::invalid_argument(name + " = " + number(v) + " is out of its range, " + number(key.low) + " to " +
                                        number(key.high));
        }
    }
    for (auto& entry : overrides_) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    overrides_.emplace_back(name, value);
}

Tuning PyTuning::resolve(int32_t delayNum) const {
    Tuning tuning = Tuning::defaults(delayNum);
    if (!fileText_.empty()) {
        tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
        doc.Parse(fileText_.data(), fileText_.size());
        tuning = readTuningDocument(doc, delayNum);
    }
    for (const auto& [name, value] : overrides_) {
        const TuningKeySpec& key = tuningKey(name);
        if (key.type == TuningType::Text) {
            setTuningText(tuning, key, std::get<std::string>(value).c_str());
        } else {
            setTuningNumber(tuning, key, std::get<double>(value));
        }
    }
    return tuning;
}

std::optional<PyTuning::Value> PyTuning::get(const std::string& name) const {
    const TuningKeySpec& key = tuningKey(name);
    if (dependsOnDelay(*this, key)) {
        return std::nullopt;
    }
    const Tuning tuning = resolve(0);
    if (key.type == TuningType::Text) {
        return Value(tuning.*key.textField);
    }
    return Value(tuningNumber(tuning, key));
}

std::string PyTuning::xml() const {
    tinyxml2::XMLDocument doc;
    const std::string full = tuningFileText(resolve(0));
    doc.Parse(full.c_str());
    tinyxml2::XMLElement* root = doc.FirstChildElement("Smooth");
    for (const TuningKeySpec& key : tuningKeySpecs()) {
        if (key.child == nullptr || !dependsOnDelay(*this, key)) {
            continue;
        }
        if (tinyxml2::XMLElement* parent = root->FirstChildElement(key.element)) {
            parent->DeleteChild(parent->FirstChildElement(key.child));
            if (parent->NoChildren()) {
                root->DeleteChild(parent);
            }
        }
    }
    tinyxml2::XMLPrinter printer;
    root->Accept(&printer);
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + printer.CStr();
}

}  // namespace lunavel::python
