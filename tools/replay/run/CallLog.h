// What the runner keeps of each call of an engine: the results, the mapped centres of the frames they belong to,
// and the runs between breaks. The tool's runner and the engine in the report page both record through it.
#ifndef LUNAVEL_REPLAY_CALL_LOG_H
#define LUNAVEL_REPLAY_CALL_LOG_H

#include <cstddef>
#include <deque>

#include "engine/Smooth.h"
#include "run/Runner.h"

namespace lunavel::replay {

class CallLog {
public:
    explicit CallLog(RunResult& result) : result_(result) {}

    // ENGINE has just been built: its settings, and a new run.
    void engineStarted(const Smooth& engine);
    // A reset: the next call starts a new run.
    void breakRun();
    // Hands EVENT's frame to ENGINE (the one last started) and records the call.
    void frame(Smooth& engine, const Event& event);

private:
    RunResult& result_;
    std::deque<std::size_t> acceptedInRun_;
    int run_ = 0;
};

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_CALL_LOG_H
