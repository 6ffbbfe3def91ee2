/*
 * Replays a stream's events through engines built on demand. EngineRun owns the current engine,
 * replaces it on a NewEngine event, and passes frames to a CallLog, which hands one record per
 * call to a sink. StreamRunner gathers those records in its own result, while runStreamInto sends
 * them to the caller's sink. Events must come in stream order, as each acts on the engine the
 * earlier ones left; a frame or reset with no engine yet starts one from the configuration alone.
 */
#include "run/Runner.h"

#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "engine/Smooth.h"
#include "read/LogRouter.h"
#include "run/CallLog.h"

namespace lunavel::replay {

namespace {

// What an engine of BUFFERLEN frames takes for its frames and its kernel.
double engineBytes(int32_t bufferLen) {
    // Multiplied as doubles so that a huge buffer length cannot overflow before it is compared
    // with the limit.
    return static_cast<double>(bufferLen) * static_cast<double>(sizeof(BufferItem) + 2 * sizeof(double));
}

std::string megabytes(double bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f MiB", bytes / 1048576.0);
    return text;
}

std::string tuningName(const RunConfig& config) {
    return config.tuning.path().empty() ? std::string("the tuning") : config.tuning.path();
}

}  // namespace

// Returns a working engine or throws RunError; it never returns null.
std::unique_ptr<SmoothInterface> buildEngine(const AlgoInfo& algo, const RunConfig& config) {
    // Ruled out first, so that a null engine further down can be reported as a lack of memory.
    if (!Smooth::isBuildable(&algo)) {
        throw RunError("no engine can be built for delayNum " + std::to_string(algo.delayNum) +
                       ": the library refuses it (it must be 0 or more, and 2 x delayNum + 1 must fit 32 bits)");
    }
    EngineOptions options;
    options.tuning = config.tuning.forDelay(algo.delayNum);
    options.recorderEnabled = config.dump;
    options.frameLines = config.frameLines;
    if (config.dump) {
        options.recorderFolder = config.dumpFolder;
    }
    const int32_t bufferLen = options.tuning->bufferLength(algo.delayNum);
    const double bytes = engineBytes(bufferLen);
    // A length that is not the default for the delay is the tuning's own.
    const bool tuned = bufferLen != Tuning::defaults(algo.delayNum).bufferLength(algo.delayNum);
    // Made only for a message: a sweep or a search builds many engines.
    const auto what = [&] {
        // An untuned delayNum of 30 is described by its 2 x 30 + 1 = 61 frames; a tuned length
        // names the key and file that gave it, which is where the user has to change it.
        return (tuned ? std::string(bufferLengthKey(algo.delayNum).element) + " in " + tuningName(config) +
                            " gives the engine for delayNum " + std::to_string(algo.delayNum)
                      : "delayNum " + std::to_string(algo.delayNum) + " gives the engine (2 x delayNum + 1 frames)") +
               " a buffer of " + std::to_string(bufferLen) + " frames";
    };
    // Judged before anything is allocated, so an oversized buffer ends in a message with its
    // estimated size and not in an attempt to get the memory.
    if (bytes > static_cast<double>(kLargestEngineBytes)) {
        throw RunError(what() + ", which would need about " + megabytes(bytes) +
                       " for its frames and kernel; the tool builds engines of up to " +
                       megabytes(static_cast<double>(kLargestEngineBytes)));
    }
    std::unique_ptr<SmoothInterface> engine;
    try {
        engine = createSmooth(&algo, options);
    } catch (const std::bad_alloc&) {
        // Folds the exception into the null case, so both ways of running out of memory give the
        // same message.
        engine.reset();
    }
    if (!engine) {
        // The library refuses an engine whose buffer it cannot allocate.
        throw RunError(what() + ": out of memory for them and its kernel (about " + megabytes(bytes) + ")");
    }
    return engine;
}

// Holds one engine at a time. The configuration, the engine list and the sink are kept by
// reference and must outlive it.
class EngineRun {
public:
    EngineRun(const RunConfig& config, std::vector<EngineRecord>& engines, CallSink& sink)
        : config_(config), engines_(engines), calls_(sink) {}

    void start(const std::optional<AlgoInfo>& logged) {
        AlgoInfo algo{0, 0, 0};
        if (logged) {
            algo = *logged;
        }
        // The configuration wins over the log: a logged delayNum of 30 with a configured delay of
        // 15 builds an engine for 15. With neither, the fields stay 0.
        if (config_.delay) {
            algo.delayNum = *config_.delay;
        }
        if (config_.streamType) {
            algo.streamType = *config_.streamType;
        }
        engine_ = buildEngine(algo, config_);
        // A non-owning view of engine_, renewed with every engine because the old one has just
        // been destroyed. It is used unchecked, so createSmooth must return a Smooth.
        smooth_ = dynamic_cast<const Smooth*>(engine_.get());
        const SmoothView view = smooth_->view();
        // Taken from the engine's own view, so the record shows the values it runs with after the
        // overrides above.
        engines_.push_back(EngineRecord{view.algoInfo, view.tuning, view.bufferLen});
        calls_.engineStarted(*smooth_);
    }

    void reset() {
        if (!engine_) {
            start(std::nullopt);
        }
        engine_->reset();
        // Keeps the log in step with the emptied engine; otherwise a later result could be matched
        // with a call made before the reset. A reset that also starts the engine breaks twice, so
        // run numbers can skip.
        calls_.breakRun();
    }

    void frame(const Event& event) {
        if (!engine_) {
            start(std::nullopt);
        }
        calls_.frame(*engine_, *smooth_, event);
    }

private:
    const RunConfig& config_;
    std::vector<EngineRecord>& engines_;
    CallLog calls_;
    std::unique_ptr<SmoothInterface> engine_;
    const Smooth* smooth_ = nullptr;
};

// The calls a StreamRunner keeps.
class StreamRunner::Kept : public CallSink {
public:
    explicit Kept(std::vector<CallRecord>& calls) : calls_(calls) {}
    void take(const CallRecord& call) override { calls_.push_back(call); }

private:
    std::vector<CallRecord>& calls_;
};

// kept_ refers to result_.calls and run_ to both result_.engines and *kept_, so the members must
// be constructed in the order result_, kept_, run_.
StreamRunner::StreamRunner(const RunConfig& config, bool keepsLogged)
    : kept_(std::make_unique<Kept>(result_.calls)), run_(std::make_unique<EngineRun>(config, result_.engines, *kept_)) {
    installLogRouter();
    keepsLogged_ = keepsLogged;
}

// Defined here because deleting through the unique_ptr members needs EngineRun and Kept to be
// complete types.
StreamRunner::~StreamRunner() = default;

void StreamRunner::take(const Event& event) {
    switch (event.kind) {
        case EventKind::NewEngine: run_->start(event.algoInfo); break;
        case EventKind::Reset: run_->reset(); break;
        case EventKind::Frame:
            run_->frame(event);
            // The record just taken points at the event's own logged value, which dies with the
            // event. With keepsLogged_ the value is copied and the record pointed at the copy, so
            // result_.logged must not move its elements as it grows.
            if (keepsLogged_ && event.logged) {
                result_.logged.push_back(*event.logged);
                result_.calls.back().logged = &result_.logged.back();
            }
            break;
    }
}

// Logged values are not copied here: the records point into the stream's events, so the stream
// must outlive the result.
RunResult runStream(const Stream& stream, const RunConfig& config) {
    StreamRunner runner(config, false);
    for (const Event& event : stream.events) {
        runner.take(event);
    }
    return std::move(runner.result());
}

// Returns only the engine records; call records go straight to the sink, so a long stream need not
// be held as calls. Their logged pointers refer to the stream's events.
std::vector<EngineRecord> runStreamInto(const Stream& stream, const RunConfig& config, CallSink& sink) {
    installLogRouter();
    std::vector<EngineRecord> engines;
    EngineRun run(config, engines, sink);
    for (const Event& event : stream.events) {
        switch (event.kind) {
            case EventKind::NewEngine: run.start(event.algoInfo); break;
            case EventKind::Reset: run.reset(); break;
            case EventKind::Frame: run.frame(event); break;
        }
    }
    return engines;
}

}  // namespace lunavel::replay
