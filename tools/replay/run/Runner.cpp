#include "run/Runner.h"

#include <memory>

#include "read/LogRouter.h"
#include "engine/Smooth.h"

namespace lunavel::replay {

namespace {

// The window grid's scale over the EIS output grid: the library rescales its
// results by EIS input width / EIS output width when the tuning says "coordinate" 1.
float resultScale(int32_t outputCoordType, const EisInfo& eis) {
    if (outputCoordType != 1) {
        return 1.0f;
    }
    return static_cast<float>(eis.eisInputWidth) / static_cast<float>(eis.eisOutputWidth);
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
        EngineSettings settings;
        settings.delayNum = algo.delayNum;
        settings.streamType = algo.streamType;
        settings.platform = algo.platform;
        settings.bufferLen = smooth_->bufferLength();
        settings.sigma = smooth_->tunedSigma();
        settings.staticThres = smooth_->staticThreshold();
        settings.distanceThres = smooth_->distanceThreshold();
        settings.outputCoordType = smooth_->outputCoordinateType();
        settings.holdRadius = smooth_->tunedHoldRadius();
        settings.resetOnLost = smooth_->tunedResetOnLost();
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
        const int32_t coordType = result_.engines.back().outputCoordType;
        if (call.accepted) {
            const BufferItem& newest = smooth_->frames().back();
            const float k = resultScale(coordType, newest.smoothInfo.eisInfo);
            call.tracked = Point2f{newest.centerPoint.x * k, newest.centerPoint.y * k};
            acceptedInRun_.push_back(index);
        }
        if (call.accepted && output.isResultValid) {
            call.output = output;
            const std::size_t delay = static_cast<std::size_t>(result_.engines.back().delayNum);
            call.resultCall = acceptedInRun_[acceptedInRun_.size() - 1 - delay];
            const BufferItem& item = smooth_->frames()[static_cast<std::size_t>(smooth_->outputCursor() - 1)];
            const float k = resultScale(coordType, item.smoothInfo.eisInfo);
            call.resultTracked = Point2f{item.centerPoint.x * k, item.centerPoint.y * k};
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
