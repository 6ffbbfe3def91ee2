// lunavel._lunavel: the engine and the replay tool's parts for Python. The package (python/lunavel) builds its
// public API on these; everything here takes and returns plain values, numpy arrays and the two classes below.
#include <android/log.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "Captures.h"
#include "Frames.h"
#include "PyTuning.h"
#include "TuneCommand.h"
#include "Tuner.h"
#include "engine/Smooth.h"
#include "read/LogRouter.h"
#include "read/VideoTracking.h"
#include "run/TuneObjective.h"
#include "video/Loader.h"
#include "write/OutputFile.h"

namespace py = pybind11;

namespace lunavel::python {

namespace {

const char* typeName(TuningType type) {
    switch (type) {
        case TuningType::Int32: return "int";
        case TuningType::Float:
        case TuningType::Double: return "float";
        case TuningType::Text: return "str";
    }
    return "";
}

// Python form of a stored value; an empty one gives None. Numbers are held as doubles whatever the
// key's type, so an Int32 key holding 5.0 comes back as int 5 and a Float key as 5.0. The key must
// match the value's kind, else std::get throws.
py::object pythonValue(const TuningKeySpec& key, const std::optional<PyTuning::Value>& value) {
    if (!value) {
        return py::none();
    }
    if (key.type == TuningType::Text) {
        return py::str(std::get<std::string>(*value));
    }
    const double v = std::get<double>(*value);
    if (key.type == TuningType::Int32) {
        return py::int_(static_cast<int64_t>(v));
    }
    return py::float_(v);
}

// Counterpart of pythonValue for set. It checks only the kind of value; the key's low and high are
// not looked at here.
PyTuning::Value valueOf(const TuningKeySpec& key, const py::handle& value) {
    if (key.type == TuningType::Text) {
        if (!py::isinstance<py::str>(value)) {
            throw py::type_error(std::string(key.name) + " takes a str");
        }
        return value.cast<std::string>();
    }
    // bool is a subclass of int in Python, so it has to be refused by name or True would count as
    // 1. The __index__ and __float__ tests let in numpy scalars such as numpy.int32, which is not
    // a Python int.
    if (py::isinstance<py::bool_>(value) || py::isinstance<py::str>(value) ||
        !(py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value) || py::hasattr(value, "__index__") ||
          py::hasattr(value, "__float__"))) {
        throw py::type_error(std::string(key.name) + " takes a number; got " +
                             py::str(py::type::of(value).attr("__name__")).cast<std::string>());
    }
    return py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
}

// Calls F, turning the tuning model's refusals into the exceptions Python expects.
template <typename F>
auto tuningCall(F&& f) -> decltype(f()) {
    // Only these two types are converted; others, such as the py::type_error from valueOf, pass
    // through unchanged.
    try {
        return f();
    } catch (const std::out_of_range& error) {
        throw py::key_error(error.what());
    } catch (const std::invalid_argument& error) {
        throw py::value_error(error.what());
    }
}

// F without the GIL; an argument the tool refuses (std::invalid_argument) raises ValueError.
template <typename F>
auto withoutGil(F&& f) -> decltype(f()) {
    try {
        // Declared inside the try, so unwinding takes the GIL back before the handler runs. F must
        // touch no Python object unless it takes the GIL itself, and its return value is made
        // while the GIL is still released, so it has to be plain C++ data. Exceptions of other
        // types pass through to the translators registered by the module.
        py::gil_scoped_release release;
        return f();
    } catch (const std::invalid_argument& error) {
        throw py::value_error(error.what());
    }
}

py::list tuningKeyTable() {
    py::list keys;
    const PyTuning defaults;
    for (const TuningKeySpec& key : tuningKeySpecs()) {
        py::dict entry;
        entry["name"] = key.name;
        entry["type"] = typeName(key.type);
        entry["default"] = pythonValue(key, defaults.get(key.name));
        if (key.type != TuningType::Text) {
            // Bounds take the key's own Python type, int or float, and text keys show None. The
            // py::object wrappers give both branches of the choice one type.
            entry["low"] = key.type == TuningType::Int32 ? py::object(py::int_(static_cast<int64_t>(key.low)))
                                                         : py::object(py::float_(key.low));
            entry["high"] = key.type == TuningType::Int32 ? py::object(py::int_(static_cast<int64_t>(key.high)))
                                                          : py::object(py::float_(key.high));
        } else {
            entry["low"] = py::none();
            entry["high"] = py::none();
        }
        entry["meaning"] = key.meaning;
        keys.append(entry);
    }
    return keys;
}

py::dict figuresDict(const Figures& figures) {
    py::dict out;
    for (const auto& [name, value] : figures) {
        out[py::str(name)] = value;
    }
    return out;
}

// Eight values by position; figuresFromTuple reads them in the same order, so the two must be
// changed together.
py::tuple figuresTuple(const replay::CaptureFigures& f) {
    return py::make_tuple(f.results, f.inside, f.insidePercent, f.held, f.heldPercent, f.longestAwayHold, f.jitter,
                          f.meanDistance);
}

// Accepts what a Python evaluate callback returns for one capture. The size is checked before any
// item is read; the counts must be integers, as pybind11 does not convert a float to std::size_t.
replay::CaptureFigures figuresFromTuple(const py::handle& item) {
    const py::tuple t = item.cast<py::tuple>();
    if (t.size() != 8) {
        throw py::value_error("a capture's figures are 8 numbers");
    }
    replay::CaptureFigures f;
    f.results = t[0].cast<std::size_t>();
    f.inside = t[1].cast<std::size_t>();
    f.insidePercent = t[2].cast<double>();
    f.held = t[3].cast<std::size_t>();
    f.heldPercent = t[4].cast<double>();
    f.longestAwayHold = t[5].cast<std::size_t>();
    f.jitter = t[6].cast<double>();
    f.meanDistance = t[7].cast<double>();
    return f;
}

// One engine over frames, as a host drives it.
class PyEngine {
public:
    // The platform is given as 0, since the engine only stores and logs it. algo_ and config_ are
    // kept because a NewEngine row builds a fresh engine from them.
    PyEngine(int32_t delay, int32_t streamType, const PyTuning& tuning) : algo_{delay, 0, streamType} {
        config_.tuning = tuning.run();
        config_.frameLines = false;
        // Asked of the resolved tuning, as the engine's interface does not tell its buffer length.
        bufferLength_ = tuning.resolve(delay).bufferLength(delay);
        engine_ = replay::buildEngine(algo_, config_);
    }

    // Does not clear the history when it starts, so a stream may be given in several arrays: with
    // a delay of 2, the first frame of the second array can bring out the result of a frame near
    // the end of the first.
    py::array run(const py::array& frames) {
        checkFrames(frames);
        const std::size_t n = static_cast<std::size_t>(frames.shape(0));
        // Allocated up front, while the GIL is held. Only Frame rows produce a result, so 10 rows
        // with one reset among them give 9 results.
        py::array results = arrayOf(resultDtype(), frameCount(frames));
        const FrameRow* in = static_cast<const FrameRow*>(frames.data());
        ResultRow* out = static_cast<ResultRow*>(results.mutable_data());
        {
            // The GIL goes first and the mutex is taken second; at the end of the block the mutex
            // is freed before the GIL is taken back, so no thread waits for the GIL while holding
            // the engine.
            py::gil_scoped_release release;
            // One engine serves one caller at a time: a second thread waits here, without the GIL.
            const std::lock_guard<std::mutex> lock(mutex_);
            for (std::size_t i = 0; i < n; ++i) {
                switch (static_cast<RowKind>(in[i].event)) {
                    case RowKind::Frame: {
                        // Fresh and zeroed for each frame: a refused call leaves it untouched, and
                        // isResultValid then reads false instead of repeating the last result.
                        SmoothOutput output{};
                        const int32_t ret = engine_->getSmoothCropWindow(&in[i].info, &output);
                        *out++ = resultRow(ret, in[i].info.frameIndex, output);
                        break;
                    }
                    case RowKind::Reset: engine_->reset(); break;
                    // The row's own delayNum, platform and streamType are ignored; the replacement
                    // gets this object's creation values, so delay() and bufferLength() still hold
                    // for it.
                    case RowKind::NewEngine: engine_ = replay::buildEngine(algo_, config_); break;
                }
            }
        }
        return results;
    }

    void reset() {
        // Same order as in run: waiting for a running call must not stall the other Python
        // threads.
        py::gil_scoped_release release;
        const std::lock_guard<std::mutex> lock(mutex_);
        engine_->reset();
    }
    int32_t delay() const { return algo_.delayNum; }
    int32_t streamType() const { return algo_.streamType; }
    int32_t bufferLength() const { return bufferLength_; }

private:
    AlgoInfo algo_;
    replay::RunConfig config_;
    int32_t bufferLength_ = 0;
    std::unique_ptr<SmoothInterface> engine_;
    // Guards engine_, which run replaces as well as calls; the creation values are fixed after
    // construction and are read without it.
    std::mutex mutex_;
};

}  // namespace

}  // namespace lunavel::python

PYBIND11_MODULE(_lunavel, m) {
    using namespace lunavel;
    using namespace lunavel::python;
    m.doc() = "The crop-window smoothing engine and lunavel-replay's readers, replay, tuner and report";

    // Python has no log reader: the lines engines log when built are refused before they are formatted (their
    // per-frame lines are skipped: RunConfig::frameLines).
    replay::installLogRouter();
    __android_log_set_minimum_priority(ANDROID_LOG_WARN);

    // Each type gets a standard Python base class, so callers can catch bad input as ValueError
    // and a failed write as OSError without knowing this module's names.
    py::register_exception<replay::InputError>(m, "InputError", PyExc_ValueError);
    py::register_exception<replay::VideoError>(m, "VideoError", PyExc_ValueError);
    py::register_exception<replay::RunError>(m, "RunError", PyExc_RuntimeError);
    py::register_exception<replay::OutputError>(m, "OutputError", PyExc_OSError);
    py::register_exception<TuningError>(m, "TuningError", PyExc_ValueError);

    m.attr("FRAME_DTYPE") = frameDtype();
    m.attr("RESULT_DTYPE") = resultDtype();
    m.def("frame_template", &frameTemplate, py::arg("n"));
    m.def("tuning_keys", &tuningKeyTable);
    m.def("video_built_in", &replay::videoBuiltIn);
    m.def("figure_names", [] {
        py::list names;
        // An empty summary is enough, as the names do not depend on the values; the list cannot
        // differ from the keys that replay returns.
        for (const auto& entry : figuresOf(replay::Summary{})) {
            names.append(entry.first);
        }
        return names;
    });
    m.def("tune_rule", [] {
        const replay::TuneRule rule;
        py::dict out;
        out["minInsidePercent"] = rule.minInsidePercent;
        out["maxAway"] = rule.maxAway;
        return out;
    });
    m.def(
        "remove_stale_outputs", [](const std::string& folder) { replay::removeStaleOutputs(folder); },
        py::arg("folder"));

    py::class_<PyTuning>(m, "_Tuning")
        .def(py::init<>())
        .def_static("from_file", &PyTuning::fromFile, py::arg("path"))
        .def_static("from_text", &PyTuning::fromText, py::arg("text"))
        .def("set",
             [](PyTuning& t, const std::string& name, const py::handle& value) {
                 tuningCall([&] {
                     t.set(name, valueOf(tuningKey(name), value));
                     return 0;
                 });
             })
        .def("get",
             [](const PyTuning& t, const std::string& name) {
                 return tuningCall([&] { return pythonValue(tuningKey(name), t.get(name)); });
             })
        .def("copy", [](const PyTuning& t) { return t; })
        .def("xml", &PyTuning::xml)
        .def_property_readonly("path", &PyTuning::path)
        .def(py::pickle([](const PyTuning& t) { return py::make_tuple(py::bytes(t.xml()), t.path()); },
                        [](const py::tuple& state) {
                            // The path travels beside the text and is set again after parsing; as
                            // bytes, the text need not be valid UTF-8.
                            PyTuning t = PyTuning::fromText(state[0].cast<std::string>());
                            t.setPath(state[1].cast<std::string>());
                            return t;
                        }));

    py::class_<PyEngine>(m, "_Engine")
        .def(py::init<int32_t, int32_t, const PyTuning&>(), py::arg("delay"), py::arg("stream_type"), py::arg("tuning"))
        .def("run", &PyEngine::run, py::arg("frames"))
        .def("reset", &PyEngine::reset)
        .def_property_readonly("delay", &PyEngine::delay)
        .def_property_readonly("stream_type", &PyEngine::streamType)
        .def_property_readonly("buffer_length", &PyEngine::bufferLength);

    m.def(
        "read_capture",
        [](const std::string& path, const std::optional<std::string>& track) {
            const ReadCapture capture = withoutGil([&] { return readCapture(path, track); });
            return py::make_tuple(framesOfStream(capture.stream), capture.stream.name, capture.stream.format);
        },
        py::arg("path"), py::arg("track") = py::none());

    m.def(
        "replay",
        [](const py::array& frames, const PyTuning& tuning, std::optional<int32_t> delay,
           std::optional<int32_t> streamType) {
            // Copies the rows while the GIL is held, so the run below works on its own data and
            // not on the numpy buffer.
            const replay::Stream stream = streamOfFrames(frames, "frames");
            replay::RunResult run;
            Figures figures;
            {
                py::gil_scoped_release release;
                run = runCapture(stream, tuning, delay, streamType);
                figures = figuresOf(replay::summarize(run));
            }
            return py::make_tuple(resultsOfRun(run), figuresDict(figures));
        },
        py::arg("frames"), py::arg("tuning"), py::arg("delay") = py::none(), py::arg("stream_type") = py::none());

    m.def(
        "run_corpus_task",
        [](const std::string& path, const std::optional<std::string>& track, const PyTuning& tuningA,
           const std::string& labelA, const std::optional<PyTuning>& tuningB, const std::string& labelB,
           std::optional<int32_t> delay, std::optional<int32_t> streamType, const std::string& folder) {
            // Filled by position, in the field order of CorpusTask. delay and streamType have the
            // same type, as have the two labels, so a swapped pair would still compile.
            CorpusTask task{path, track, tuningA, labelA, tuningB, labelB, delay, streamType, folder};
            const CorpusOutcome outcome = withoutGil([&] { return runCorpusTask(task); });
            py::dict out;
            out["name"] = outcome.name;
            out["format"] = outcome.format;
            out["frames"] = outcome.frames;
            out["figures_a"] = figuresDict(outcome.figuresA);
            out["figures_b"] = outcome.figuresB ? py::object(figuresDict(*outcome.figuresB)) : py::none();
            return out;
        },
        py::arg("path"), py::arg("track"), py::arg("tuning_a"), py::arg("label_a"), py::arg("tuning_b"),
        py::arg("label_b"), py::arg("delay"), py::arg("stream_type"), py::arg("folder"));

    m.def(
        "tune",
        [](const py::list& captures, const std::vector<bool>& still, const std::optional<PyTuning>& base,
           std::optional<int32_t> delay, std::optional<int32_t> streamType, std::optional<int32_t> budget,
           std::optional<int32_t> maxAway, bool perAxis, std::optional<int32_t> threads, const py::object& evaluate) {
            // Each capture is (path, track) to read, or (name, frames array).
            TuneRequest request;
            std::vector<std::string> names;
            for (const py::handle& capture : captures) {
                // The first item of each pair is a path to read or the name given to an array. The
                // labels are derived from all of them at once.
                names.push_back(capture.cast<py::tuple>()[0].cast<std::string>());
            }
            request.labels = replay::captureLabels(names);
            request.still = still;
            if (base) {
                request.base = base->run();
            }
            request.delay = delay;
            request.streamType = streamType;
            request.budget = budget;
            request.maxAway = maxAway;
            request.perAxis = perAxis;
            request.threads = threads;
            if (!evaluate.is_none()) {
                // Meant to be called from runTuneRequest, which runs without the GIL, so it takes
                // the GIL back before it touches Python. The callable is captured by value to hold
                // a reference of its own.
                request.evaluate = [evaluate](const std::vector<std::string>& tunings) {
                    py::gil_scoped_acquire acquire;
                    std::vector<std::vector<replay::CaptureFigures>> out;
                    // The outer sequence is per tuning and the inner one per capture: 3 tunings
                    // over 2 captures come back as 3 lists of 2 tuples, each of 8 figures.
                    for (const py::handle& perTuning : evaluate(tunings)) {
                        std::vector<replay::CaptureFigures> row;
                        for (const py::handle& perCapture : perTuning) {
                            row.push_back(figuresFromTuple(perCapture));
                        }
                        out.push_back(std::move(row));
                    }
                    return out;
                };
            }
            // Done before any capture is loaded, so a request refused here fails without the cost
            // of reading logs or tracking videos. request.streams is still empty at this point;
            // labels and still are filled.
            withoutGil([&] {
                checkTuneRequest(request);
                return 0;
            });
            for (std::size_t i = 0; i < captures.size(); ++i) {
                const py::tuple c = captures[i].cast<py::tuple>();
                if (py::isinstance<py::array>(c[1])) {
                    request.streams.push_back(streamOfFrames(c[1].cast<py::array>(), names[i]));
                } else {
                    // None becomes an unset track: the path is then read as a log or CSV, not
                    // tracked as a video.
                    const std::optional<std::string> track = c[1].cast<std::optional<std::string>>();
                    // The GIL is released per capture and not around the whole loop, since the
                    // tuple and array access between readings needs it.
                    request.streams.push_back(withoutGil([&] { return readCapture(names[i], track).stream; }));
                }
            }
            const TuneAnswer answer = withoutGil([&] { return runTuneRequest(request); });
            py::dict out;
            out["xml"] = answer.xml;
            out["table"] = answer.table;
            out["summary"] = answer.summary;
            out["tried"] = answer.tried;
            py::dict score;
            score["failed"] = answer.score.failed;
            score["stillHeld"] = answer.score.stillHeld;
            score["jitter"] = answer.score.jitter;
            score["changed"] = answer.score.changed;
            out["score"] = score;
            out["unsatisfiable"] = answer.unsatisfiable;
            out["labels"] = request.labels;
            return out;
        },
        py::arg("captures"), py::arg("still"), py::arg("base"), py::arg("delay"), py::arg("stream_type"),
        py::arg("budget"), py::arg("max_away"), py::arg("per_axis"), py::arg("threads"),
        py::arg("evaluate") = py::none());

    // Fits the evaluate hook of tune: that hook receives tuning texts, this function takes one,
    // and the tuple it returns is the form figuresFromTuple expects for one capture.
    m.def(
        "capture_figures",
        [](const py::array& frames, const std::string& tuningText, int32_t delay, std::optional<int32_t> streamType) {
            const replay::Stream stream = streamOfFrames(frames, "frames");
            replay::CaptureFigures figures;
            {
                py::gil_scoped_release release;
                figures = captureFiguresUnder(stream, tuningText, delay, streamType);
            }
            return figuresTuple(figures);
        },
        py::arg("frames"), py::arg("tuning_text"), py::arg("delay"), py::arg("stream_type"));
}
