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
    // Only the call delayNum accepted calls back is ever looked up.
    acceptedInRun_.assign(static_cast<std::size_t>(engine.view().algoInfo.delayNum) + 1, 0);
    breakRun();
}

void CallLog::breakRun() {
    ++run_;
    accepted_ = 0;
}

void CallLog::frame(SmoothInterface& engine, const Smooth& smooth, const Event& event) {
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
    const std::size_t index = calls_++;
    const SmoothView view = smooth.view();
    const std::size_t slots = acceptedInRun_.size();
    if (call.accepted) {
        call.tracked = inResultGrid(view, *view.newestItem);
        acceptedInRun_[accepted_ % slots] = index;
        ++accepted_;
    }
    if (call.accepted && output.isResultValid) {
        call.output = output;
        // The engine returns a result only once delayNum frames of this run follow the result's frame.
        call.resultCall = acceptedInRun_[(accepted_ - slots) % slots];
        call.resultTracked = inResultGrid(view, *view.outputItem);
    }
    sink_.take(call);
}

}  // namespace lunavel::replay
