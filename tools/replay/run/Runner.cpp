#include "run/Runner.h"

#include <memory>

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
        EngineOptions options;
        options.tuningPath = config_.tuningPath;
        options.recorderEnabled = config_.dump;
        if (config_.dump) {
            options.recorderFolder = config_.dumpFolder;
        }
        engine_ = createSmooth(&algo, options);
        if (!engine_) {
            throw RunError("no engine can be built for delayNum " + std::to_string(algo.delayNum) +
                           " (it must be 0 or more, and 2 x delayNum + 1 must fit 32 bits)");
        }
        smooth_ = dynamic_cast<const Smooth*>(engine_.get());
        const SmoothView view = smooth_->view();
        EngineSettings settings;
        settings.delayNum = view.algoInfo.delayNum;
        settings.streamType = view.algoInfo.streamType;
        settings.platform = view.algoInfo.platform;
        settings.bufferLen = view.tuning.bufferLen;
        settings.sigma = view.tuning.sigma;
        settings.staticThres = view.tuning.staticThres;
        settings.distanceThres = view.tuning.distanceThres;
        settings.outputCoordType = view.tuning.outputCoordType;
        result_.engines.push_back(settings);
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
        }
        if (call.accepted && output.isResultValid) {
            call.output = output;
            const std::size_t delay = static_cast<std::size_t>(result_.engines.back().delayNum);
            call.resultCall = acceptedInRun_[acceptedInRun_.size() - 1 - delay];
            call.resultTracked = inResultGrid(view, *view.outputItem);
        }
        result_.calls.push_back(call);
    }

private:
    void breakRun() {
        ++run_;
        acceptedInRun_.clear();
    }

    const RunConfig& config_;
    RunResult& result_;
    std::unique_ptr<SmoothInterface> engine_;
    const Smooth* smooth_ = nullptr;
    std::vector<std::size_t> acceptedInRun_;
    int run_ = 0;
};

}  // namespace

RunResult runStream(const Stream& stream, const RunConfig& config) {
    installLogRouter();
    RunResult result;
    EngineRun run(config, result);
    for (const Event& event : stream.events) {
        switch (event.kind) {
            case EventKind::NewEngine: run.start(event.algoInfo); break;
            case EventKind::Reset: run.reset(); break;
            case EventKind::Frame: run.frame(event); break;
        }
    }
    return result;
}

}  // namespace lunavel::replay
