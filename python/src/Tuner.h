// lunavel.tune: lunavel-replay --tune's search over captures, with its options checked by the tool's own rules,
// and its outputs (the recommended tuning file, tune.csv, the summary) as the tool writes them.
#ifndef LUNAVEL_PYTHON_TUNER_H
#define LUNAVEL_PYTHON_TUNER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "read/Input.h"
#include "run/RunTuning.h"
#include "run/Tune.h"

namespace lunavel::python {

struct TuneRequest {
    std::vector<replay::Stream> streams;
    std::vector<std::string> labels;  // short and unique
    std::vector<bool> still;
    // The tuning the search starts from; unset: the built-in defaults.
    std::optional<replay::RunTuning> base;
    std::optional<int32_t> delay;
    std::optional<int32_t> streamType;
    std::optional<int32_t> budget;
    std::optional<int32_t> maxAway;
    bool perAxis = false;
    std::optional<int32_t> threads;
    // Set: each round's tunings, as tuning files' texts, evaluated elsewhere (every capture under each tuning).
    std::function<std::vector<std::vector<replay::CaptureFigures>>(const std::vector<std::string>& tunings)> evaluate;
};

struct TuneAnswer {
    std::string xml;      // the recommended tuning file, as lunavel-replay --tune writes pq_smooth.xml
    std::string table;    // tune.csv
    std::string summary;  // what the tool prints
    std::size_t tried = 0;
    replay::Score score;
    std::vector<std::string> unsatisfiable;  // labels
};

// Throws std::invalid_argument with the tool's message for options it refuses.
void checkTuneRequest(const TuneRequest& request);
TuneAnswer runTuneRequest(const TuneRequest& request);

// One capture under the tuning file's TEXT, as the search runs it.
replay::CaptureFigures captureFiguresUnder(const replay::Stream& stream, const std::string& text, int32_t delay,
                                           std::optional<int32_t> streamType);

}  // namespace lunavel::python

#endif  // LUNAVEL_PYTHON_TUNER_H
