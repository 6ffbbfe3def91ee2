// What the runner keeps of each call of an engine: the result, the mapped centres of the frames it appended and
// returned, and the runs between breaks, handed to a CallSink. The tool's runner and the engine in the report
// page record their calls through it.
#ifndef LUNAVEL_REPLAY_CALL_LOG_H
#define LUNAVEL_REPLAY_CALL_LOG_H

#include <cstddef>
#include <vector>

#include "engine/Smooth.h"
#include "run/Runner.h"

namespace lunavel::replay {

class CallLog {
public:
    explicit CallLog(CallSink& sink) : sink_(sink) {}

    // ENGINE has just been built: a new run, and room for the calls its results reach back to.
    void engineStarted(const Smooth& engine);
    // A reset: the next call starts a new run.
    void breakRun();
    // Hands EVENT's frame to ENGINE (the one last started) and the call's record to the sink.
    void frame(SmoothInterface& engine, const Smooth& view, const Event& event);

private:
    CallSink& sink_;
    std::size_t calls_ = 0;
    // The calls of this run that appended a frame, the last delayNum + 1 of them, by their count in the run.
    std::vector<std::size_t> acceptedInRun_;
    std::size_t accepted_ = 0;
    int run_ = 0;
};

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_CALL_LOG_H
