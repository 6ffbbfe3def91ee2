#include "run/CallLog.h"

#include "engine/FitToOutImageBound.h"

namespace lunavel::replay {

namespace {

// A mapped centre in the grid the engine returns its windows in.
Point2f inResultGrid(const SmoothView& view, const BufferItem& item) {
    const float k = outputScale(view.tuning.outputCoordType, item.smoothInfo.eisInfo);
    return Point2f{item.centerPoint.x * k, item.centerPoint.y * k};
}

}  // namespace

void CallLog::engineStarted(const Smooth& engine) {
    const SmoothView view = engine.view();
    EngineSettings settings;
    settings.delayNum = view.algoInfo.delayNum;
    settings.streamType = view.algoInfo.streamType;
    settings.platform = view.algoInfo.platform;
    settings.bufferLen = view.bufferLen;
    settings.sigma = view.tuning.sigma;
    settings.staticThres = view.tuning.staticThres;
    settings.distanceThres = view.tuning.distanceThres;
    settings.outputCoordType = view.tuning.outputCoordType;
    settings.holdRadius = view.tuning.holdRadius;
    settings.resetOnLost = view.tuning.resetOnLost;
    settings.tuning = view.tuning;
    result_.engines.push_back(settings);
    breakRun();
}

void CallLog::breakRun() {
    ++run_;
    acceptedInRun_.clear();
}

void CallLog::frame(Smooth& engine, const Event& event) {
    CallRecord call;
    call.sourceLine = event.line;
    call.frameIndex = event.frame.frameIndex;
    call.logged = event.logged ? &*event.logged : nullptr;
    SmoothOutput output{};
    call.ret = engine.getSmoothCropWindow(&event.frame, &output);
    call.accepted = call.ret == 0;
    if (!call.accepted) {
        breakRun();
    }
    call.run = run_;
    const std::size_t index = result_.calls.size();
    const SmoothView view = engine.view();
    if (call.accepted) {
        call.tracked = inResultGrid(view, *view.newestItem);
        acceptedInRun_.push_back(index);
        // Only the frame delayNum accepted calls back is ever looked up.
        if (acceptedInRun_.size() > static_cast<std::size_t>(result_.engines.back().delayNum) + 1) {
            acceptedInRun_.pop_front();
        }
    }
    if (call.accepted && output.isResultValid) {
        call.output = output;
        const std::size_t delay = static_cast<std::size_t>(result_.engines.back().delayNum);
        call.resultCall = acceptedInRun_[acceptedInRun_.size() - 1 - delay];
        call.resultTracked = inResultGrid(view, *view.outputItem);
    }
    result_.calls.push_back(call);
}

}  // namespace lunavel::replay
