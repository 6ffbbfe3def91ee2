// The tuning that runs hand their engines: a tuning file read once (or the built-in defaults), with the values
// that a sweep or the tuner sets over it. An engine's defaults depend on its delayNum, which a log may change
// from one engine to the next, so the engine's Tuning is made when it is built (forDelay).
#ifndef LUNAVEL_REPLAY_RUN_TUNING_H
#define LUNAVEL_REPLAY_RUN_TUNING_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Tuning.h"

namespace lunavel::replay {

class RunTuning {
public:
    // The built-in defaults.
    RunTuning();

    // The file at PATH, read as the engine reads its own. A file that does not load, or has no <Smooth> root,
    // leaves the defaults, and problem() says why.
    static RunTuning fromFile(const std::string& path);

    // A tuning file's TEXT, read as fromFile reads a file; NAME stands for the file in messages.
    static RunTuning fromText(std::string text, std::string name);

    // The file it was read from, or the one written for it (sweeps); empty for none.
    const std::string& path() const { return path_; }
    void setPath(std::string path) { path_ = std::move(path); }
    // Empty when the file was read (or none was named).
    const std::string& problem() const;

    // Sets KEY to TEXT, converted as the engine's reader converts an element's text: false, and nothing set,
    // when it does not convert. A later value of the same key replaces an earlier one.
    bool set(const TuningKeySpec& key, const std::string& text);

    // What an engine of DELAYNUM is handed: the defaults for it, the file's values, then the values set.
    Tuning forDelay(int32_t delayNum) const;

    // A tuning file that an engine reads back to forDelay's values for every delayNum: the file's own text with
    // the values set written into it as they were given (an empty <Smooth> root without a file).
    std::string fileText() const;

private:
    struct File;
    std::shared_ptr<const File> file_;
    std::string path_;
    // The values set, in the order first set, each with its text as given; converted into `values_`.
    std::vector<std::pair<const TuningKeySpec*, std::string>> set_;
    Tuning values_;
};

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_RUN_TUNING_H
