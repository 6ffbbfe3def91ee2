// lunavel.Tuning's state: the tuning file it was read from, if any, and the keys set over it. An engine's tuning
// depends on its delayNum (the default buffer length does), so the values are resolved for a delay when an engine
// is built, exactly as the engine would read the same file.
#ifndef LUNAVEL_PYTHON_PY_TUNING_H
#define LUNAVEL_PYTHON_PY_TUNING_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/Tuning.h"

namespace lunavel::python {

class PyTuning {
public:
    using Value = std::variant<double, std::string>;

    PyTuning() = default;

    // Throws TuningError (the file does not load as XML, has no <Smooth> root) or OSError-like std::ios errors.
    static PyTuning fromFile(const std::string& path);
    // The same for a file's TEXT, read from no file; PATH names it in messages.
    static PyTuning fromText(std::string text, const std::string& path);

    // Throws KeyError-like std::out_of_range for an unknown key, std::invalid_argument for a value of the wrong
    // kind or out of the key's range.
    void set(const std::string& name, const Value& value);

    // The values an engine of DELAYNUM takes.
    Tuning resolve(int32_t delayNum) const;

    // The key's value, or nothing when it depends on the delay (a buffer length neither the file nor a caller set).
    std::optional<Value> get(const std::string& name) const;

    // A whole tuning file: every key, but for buffer lengths left to the delay.
    std::string xml() const;

    const std::string& path() const { return path_; }
    const std::string& fileText() const { return fileText_; }
    const std::vector<std::pair<std::string, Value>>& overrides() const { return overrides_; }

    // For pickling: the file's text, its path and the keys set over it.
    static PyTuning restore(std::string fileText, std::string path, std::vector<std::pair<std::string, Value>> set);

private:
    std::string fileText_;  // empty: no file
    std::string path_;
    std::vector<std::pair<std::string, Value>> overrides_;
};

// Raised for a tuning file the engine would not take.
class TuningError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The key by name; throws std::out_of_range naming the keys.
const TuningKeySpec& tuningKey(const std::string& name);

}  // namespace lunavel::python

#endif  // LUNAVEL_PYTHON_PY_TUNING_H
