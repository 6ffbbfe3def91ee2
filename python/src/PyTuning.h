// lunavel.Tuning's state: the tool's RunTuning (a tuning file read once, or none, and the keys set over it), with
// what Python asks on top: values set as numbers checked against the key's type and range, a file the engine would
// not take refused by name, and each key's value read back.
#ifndef LUNAVEL_PYTHON_PY_TUNING_H
#define LUNAVEL_PYTHON_PY_TUNING_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "engine/Tuning.h"
#include "run/RunTuning.h"

namespace lunavel::python {

// Raised for a tuning file the engine would not take.
class TuningError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PyTuning {
public:
    using Value = std::variant<double, std::string>;

    PyTuning() = default;

    // Throws TuningError when the file does not load as XML or has no <Smooth> root (the engine would take the
    // defaults), a Python OSError when it cannot be read.
    static PyTuning fromFile(const std::string& path);
    // The same for a file's TEXT, read from no file.
    static PyTuning fromText(const std::string& text);

    // Throws std::out_of_range naming the keys for an unknown key, std::invalid_argument for a value of the wrong
    // kind, not one the key holds, or out of the key's range.
    void set(const std::string& name, const Value& value);

    // The values an engine of DELAYNUM takes.
    Tuning resolve(int32_t delayNum) const { return run_.forDelay(delayNum); }

    // The key's value, or nothing when it depends on the delay (a buffer length neither the file nor a caller set).
    std::optional<Value> get(const std::string& name) const;

    // A tuning file an engine reads back to the same values for every delay.
    std::string xml() const { return run_.fileText(); }
    const std::string& path() const { return run_.path(); }
    void setPath(std::string path) { run_.setPath(std::move(path)); }
    const replay::RunTuning& run() const { return run_; }

private:
    static PyTuning checked(replay::RunTuning run, const std::string& name);

    replay::RunTuning run_;
};

// The key by name; throws std::out_of_range naming the keys.
const TuningKeySpec& tuningKey(const std::string& name);

}  // namespace lunavel::python

#endif  // LUNAVEL_PYTHON_PY_TUNING_H
