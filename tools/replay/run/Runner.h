// Runs a stream through engines of the library, one call per frame record,
// and keeps what each call returned next to the mapped centres.
#ifndef LUNAVEL_REPLAY_RUNNER_H
#define LUNAVEL_REPLAY_RUNNER_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "SmoothAlgo.h"
#include "engine/Tuning.h"
#include "read/Input.h"
#include "run/RunTuning.h"

namespace lunavel::replay {

struct RunConfig {
    // The engines' tuning; by default the built-in defaults.
    RunTuning tuning;
    // Unset: the log's creation values when it shows them, else 0.
    std::optional<int32_t> delay;
    std::optional<int32_t> streamType;
    bool dump = false;
    std::string dumpFolder;  // with its trailing '/'
    // False: the engines skip their per-frame information lines (EngineOptions::frameLines), for runs whose lines
    // nobody reads; the results are the same.
    bool frameLines = true;
};

// An engine of the run as it was built: its creation values, the tuning it was handed and the buffer length
// chosen from them (the engine's view, kept past the engine).
struct EngineRecord {
    AlgoInfo algoInfo{0, 0, 0};
    Tuning tuning;
    int32_t bufferLen = 0;
};

struct CallRecord {
    int sourceLine = 0;
    int64_t frameIndex = 0;  // of the record the call was given
    int32_t ret = 0;
    SmoothOutput output{};  // all zero unless the call produced a result
    bool accepted = false;  // the frame went into the history
    // Accepted calls: the centre of the frame this call appended, mapped into the
    // grid the engine returns its windows in.
    Point2f tracked{0.0f, 0.0f};
    // Calls with a result: the call that appended the result's frame, and that frame's mapped centre.
    std::size_t resultCall = 0;
    Point2f resultTracked{0.0f, 0.0f};
    // Counts the breaks before this call: refused frames, resets and new engines.
    int run = 0;
    const LoggedResult* logged = nullptr;  // the log's result for this call, if any
};

struct RunResult {
    std::vector<CallRecord> calls;
    std::vector<EngineRecord> engines;
    // The logged results the calls point at, when the run was fed from a FrameSource rather than a Stream.
    std::deque<LoggedResult> logged;
};

// Takes each call's record as a run makes it.
class CallSink {
public:
    virtual ~CallSink() = default;
    virtual void take(const CallRecord& call) = 0;
};

class RunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The most memory the tool lets one engine take for its frames and its kernel; a tuning or a delay that asks for
// more is refused by name before the engine is built.
inline constexpr std::size_t kLargestEngineBytes = std::size_t{1} << 30;

// An engine for ALGO as the runs build them: CONFIG's tuning for its delay, its recorder and its frame lines as
// CONFIG says. Throws RunError naming the cause when the library refuses ALGO, when the engine's buffer would take
// more than kLargestEngineBytes, or when it cannot be allocated.
std::unique_ptr<SmoothInterface> buildEngine(const AlgoInfo& algo, const RunConfig& config);

// Runs events one at a time, as they are read. The log lines of the engines go to the calling thread's log
// sink. Throws RunError when an engine cannot be built.
class StreamRunner {
public:
    // Without KEEPSLOGGED the events' logged results must outlive the run (a Stream's do); with it, they are
    // copied into the result.
    StreamRunner(const RunConfig& config, bool keepsLogged);
    ~StreamRunner();
    StreamRunner(const StreamRunner&) = delete;
    StreamRunner& operator=(const StreamRunner&) = delete;

    void take(const Event& event);
    RunResult& result() { return result_; }

private:
    class Kept;
    RunResult result_;
    std::unique_ptr<Kept> kept_;
    std::unique_ptr<class EngineRun> run_;
    bool keepsLogged_ = false;
};

// The whole stream through a StreamRunner.
RunResult runStream(const Stream& stream, const RunConfig& config);

// The whole stream, each call handed to SINK instead of kept (the events' logged results must outlive the sink's
// use of them); returns the engines built, in order.
std::vector<EngineRecord> runStreamInto(const Stream& stream, const RunConfig& config, CallSink& sink);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_RUNNER_H
