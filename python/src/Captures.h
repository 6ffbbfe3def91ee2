// What the module does with captures, through the replay tool's readers, runner and writers: read one, run it
// under a tuning, and the whole of one corpus task (read, run under one or two tunings, write its outputs).
#ifndef LUNAVEL_PYTHON_CAPTURES_H
#define LUNAVEL_PYTHON_CAPTURES_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "PyTuning.h"
#include "read/Input.h"
#include "run/Runner.h"
#include "run/Summary.h"

namespace lunavel::python {

// A capture as the tool reads it: a device log or a CSV, or with TRACK ("box=X,Y,W,H[@FRAME]" or "faces") a video
// whose subject is tracked. Throws the readers' errors (InputError, VideoError).
struct ReadCapture {
    replay::Stream stream;
    std::string trackDescription;  // empty without tracking
};
ReadCapture readCapture(const std::string& path, const std::optional<std::string>& track);

// The stream through engines of the tuning; DELAY and STREAMTYPE unset: the log's creation values, else 0.
replay::RunResult runCapture(const replay::Stream& stream, const PyTuning& tuning, std::optional<int32_t> delay,
                             std::optional<int32_t> streamType);

// The summary's figures and the tuner's, by name.
using Figures = std::vector<std::pair<std::string, double>>;
Figures figuresOf(const replay::Summary& summary);

// One corpus task: the outputs in FOLDER (results.csv, plot.svg, report.html, and trajectory.csv for a tracked
// video), each written whole under a temporary name; the figures of run A and, with a B tuning, of run B.
struct CorpusTask {
    std::string path;
    std::optional<std::string> track;
    PyTuning tuningA;
    std::string labelA;  // the tuning file, empty for the defaults
    std::optional<PyTuning> tuningB;
    std::string labelB;
    std::optional<int32_t> delay;
    std::optional<int32_t> streamType;
    std::string folder;
};
struct CorpusOutcome {
    std::string name;
    std::string format;
    std::size_t frames = 0;
    Figures figuresA;
    std::optional<Figures> figuresB;
};
CorpusOutcome runCorpusTask(const CorpusTask& task);

}  // namespace lunavel::python

#endif  // LUNAVEL_PYTHON_CAPTURES_H
