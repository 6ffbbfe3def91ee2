#include "run/Runner.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <new>
#include <utility>

#include "engine/FitToOutImageBound.h"
#include "engine/Smooth.h"
#include "read/LogRouter.h"

namespace lunavel::replay {

namespace {

// A mapped centre in the grid the engine returns its windows in.
Point2f inResultGrid(const SmoothView& view, const BufferItem& item) {
    const float k = outputScale(view.tuning.outputCoordType, item.smoothInfo.eisInfo);
    return Point2f{item.centerPoint.x * k, item.centerPoint.y * k};
}

// What an engine of BUFFERLEN frames takes for its frames and its kernel.
double engineBytes(int32_t bufferLen) {
    return static_cast<double>(bufferLen) * static_cast<double>(sizeof(BufferItem) + 2 * sizeof(double));
}

std::string megabytes(double bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f MiB", bytes / 1048576.0);
    return text;
}

}  // namespace

class EngineRun {
public:
    EngineRun(const RunConfig& config, RunResult& result) : config_(config), result_(result) {}

    void start(const std::optional<AlgoInfo>& logged) {
        AlgoInfo algo{0, 0, 0};
        if (logged) {
            algo = *logged;
        }
        if (config_.delay) {
            algo.delayNum = *config_.delay;
        }
        if (config_.streamType) {
            algo.streamType = *config_.streamType;
        }
        if (!Smooth::isBuildable(&algo)) {
            throw RunError("no engine can be built for delayNum " + std::to_string(algo.delayNum) +
                           ": the library refuses it (it must be 0 or more, and 2 x delayNum + 1 must fit 32 bits)");
        }
        EngineOptions options;
        options.tuning = config_.tuning.forDelay(algo.delayNum);
        options.recorderEnabled = config_.dump;
        if (config_.dump) {
            options.recorderFolder = config_.dumpFolder;
        }
        const int32_t bufferLen = options.tuning->bufferLength(algo.delayNum);
        const double bytes = engineBytes(bufferLen);
        // A length that is not the default for the delay is the tuning's own.
        const bool tuned = bufferLen != Tuning::defaults(algo.delayNum).bufferLength(algo.delayNum);
        const std::string what =
            (tuned ? std::string(bufferLengthKey(algo.delayNum).element) + " in " + tuningName() +
                         " gives the engine for delayNum " + std::to_string(algo.delayNum)
                   : "delayNum " + std::to_string(algo.delayNum) + " gives the engine (2 x delayNum + 1 frames)") +
            " a buffer of " + std::to_string(bufferLen) + " frames";
        if (bytes > static_cast<double>(kLargestEngineBytes)) {
            throw RunError(what + ", which would need about " + megabytes(bytes) +
                           " for its frames and kernel; the tool builds engines of up to " +
                           megabytes(static_cast<double>(kLargestEngineBytes)));
        }
        try {
            engine_ = createSmooth(&algo, options);
        } catch (const std::bad_alloc&) {
            engine_.reset();
        }
        if (!engine_) {
            // The library refuses an engine whose buffer it cannot allocate.
            throw RunError(what + ": out of memory for them and its kernel (about " + megabytes(bytes) + ")");
        }
        smooth_ = dynamic_cast<const Smooth*>(engine_.get());
        const SmoothView view = smooth_->view();
        result_.engines.push_back(EngineRecord{view.algoInfo, view.tuning, view.bufferLen});
        breakRun();
    }

    void reset() {
        if (!engine_) {
            start(std::nullopt);
        }
        engine_->reset();
        breakRun();
    }

    void frame(const Event& event) {
        if (!engine_) {
            start(std::nullopt);
        }
        CallRecord call;
        call.sourceLine = event.line;
        call.frameIndex = event.frame.frameIndex;
        call.logged = event.logged ? &*event.logged : nullptr;
        SmoothOutput output{};
        call.ret = engine_->getSmoothCropWindow(&event.frame, &output);
        call.accepted = call.ret == 0;
        if (!call.accepted) {
            breakRun();
        }
        call.run = run_;
        const std::size_t index = result_.calls.size();
        const SmoothView view = smooth_->view();
        if (call.accepted) {
            call.tracked = inResultGrid(view, *view.newestItem);
            acceptedInRun_.push_back(index);
            // Only the frame delayNum accepted calls back is ever looked up.
            if (acceptedInRun_.size() > static_cast<std::size_t>(result_.engines.back().algoInfo.delayNum) + 1) {
                acceptedInRun_.pop_front();
            }
        }
        if (call.accepted && output.isResultValid) {
            call.output = output;
            const std::size_t delay = static_cast<std::size_t>(result_.engines.back().algoInfo.delayNum);
            call.resultCall = acceptedInRun_[acceptedInRun_.size() - 1 - delay];
            call.resultTracked = inResultGrid(view, *view.outputItem);
        }
        result_.calls.push_back(call);
    }

private:
    std::string tuningName() const {
        return config_.tuning.path().empty() ? std::string("the tuning") : config_.tuning.path();
    }

    void breakRun() {
        ++run_;
        acceptedInRun_.clear();
    }

    const RunConfig& config_;
    RunResult& result_;
    std::unique_ptr<SmoothInterface> engine_;
    const Smooth* smooth_ = nullptr;
    std::deque<std::size_t> acceptedInRun_;
    int run_ = 0;
};

StreamRunner::StreamRunner(const RunConfig& config, bool keepsLogged)
    : run_(std::make_unique<EngineRun>(config, result_)) {
    installLogRouter();
    keepsLogged_ = keepsLogged;
}

StreamRunner::~StreamRunner() = default;

void StreamRunner::take(const Event& event) {
    switch (event.kind) {
        case EventKind::NewEngine: run_->start(event.algoInfo); break;
        case EventKind::Reset: run_->reset(); break;
        case EventKind::Frame:
            run_->frame(event);
            if (keepsLogged_ && event.logged) {
                result_.logged.push_back(*event.logged);
                result_.calls.back().logged = &result_.logged.back();
            }
            break;
    }
}

RunResult runStream(const Stream& stream, const RunConfig& config) {
    StreamRunner runner(config, false);
    for (const Event& event : stream.events) {
        runner.take(event);
    }
    return std::move(runner.result());
}

}  // namespace lunavel::replay
