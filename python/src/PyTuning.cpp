/*
 * Holds a tuning run for Python and guards what enters it. Both loaders pass through checked,
 * which turns a run that reports a problem into a TuningError. Values set later are tried on a
 * scratch Tuning, then stored as text in the same run that resolve and get read from. For set and
 * get alike, an unknown key name ends in the exception tuningKey throws.
 */
#include "PyTuning.h"

#include <pybind11/pybind11.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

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
    // Seventeen significant digits tell any two doubles apart, so a value just past a limit does
    // not print as the limit; 0.1 shows as 0.10000000000000001.
    text.precision(17);
    text << value;
    return text.str();
}

// A buffer length whose default the delay chooses: the engines of two delays read it differently unless a file or
// a caller set it.
bool dependsOnDelay(const PyTuning& tuning, const TuningKeySpec& key) {
    // The type test comes first, so int32Field is used for Int32 keys only.
    return key.type == TuningType::Int32 && key.child != nullptr &&
           tuning.resolve(0).*key.int32Field != tuning.resolve(1).*key.int32Field;
}

}  // namespace

const TuningKeySpec& tuningKey(const std::string& name) {
    if (const TuningKeySpec* key = findTuningKeySpec(name)) {
        return *key;
    }
    throw std::out_of_range("\"" + name + "\" is not a tuning key; the keys are " + keyNames());
}

PyTuning PyTuning::checked(replay::RunTuning run, const std::string& name) {
    if (!run.problem().empty()) {
        throw TuningError(name + " " + run.problem() + "; the engine would take the built-in defaults");
    }
    PyTuning tuning;
    tuning.run_ = std::move(run);
    return tuning;
}

PyTuning PyTuning::fromFile(const std::string& path) {
    // Tested before loading because access leaves the cause in errno, from which Python picks the
    // matching OSError, such as FileNotFoundError for ENOENT. The caller must hold the GIL.
    if (access(path.c_str(), R_OK) != 0) {
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
        throw pybind11::error_already_set();
    }
    return checked(replay::RunTuning::fromFile(path), path);
}

PyTuning PyTuning::fromText(const std::string& text) {
    PyTuning tuning = checked(replay::RunTuning::fromText(text, ""), "the tuning text");
    return tuning;
}

void PyTuning::set(const std::string& name, const Value& value) {
    const TuningKeySpec& key = tuningKey(name);
    if (key.type == TuningType::Text) {
        if (!std::holds_alternative<std::string>(value)) {
            throw std::invalid_argument(name + " takes a text");
        }
        run_.set(key, std::get<std::string>(value));
        return;
    }
    if (!std::holds_alternative<double>(value)) {
        throw std::invalid_argument(name + " takes a number");
    }
    const double v = std::get<double>(value);
    // A refused value throws while only this scratch copy has been touched, so run_ keeps its
    // earlier setting.
    Tuning probe;
    if (!setTuningNumber(probe, key, v)) {
        throw std::invalid_argument(name + " = " + number(v) + " is not a value the key holds (" +
                                    (key.type == TuningType::Int32 ? "a whole number" : "a finite number") + ")");
    }
    if (!tuningInRange(key, v)) {
        throw std::invalid_argument(name + " = " + number(v) + " is out of its range, " + number(key.low) + " to " +
                                    number(key.high));
    }
    // Written as a file holds it, so that the engine reads it back to the same value.
    run_.set(key, tuningText(probe, key));
}

std::optional<PyTuning::Value> PyTuning::get(const std::string& name) const {
    const TuningKeySpec& key = tuningKey(name);
    if (dependsOnDelay(*this, key)) {
        return std::nullopt;
    }
    // Delays 0 and 1 agree on a buffer length that gets this far, so delay 0 answers for the key.
    const Tuning tuning = resolve(0);
    if (key.type == TuningType::Text) {
        return Value(tuning.*key.textField);
    }
    return Value(tuningNumber(tuning, key));
}

}  // namespace lunavel::python
