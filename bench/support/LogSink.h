// liblog's logger and minimum priority as the benchmarks want them.
#ifndef LUNAVEL_BENCH_LOG_SINK_H
#define LUNAVEL_BENCH_LOG_SINK_H

#include <string>
#include <vector>

namespace lunavel::bench {

// For its lifetime, every line liblog formats is handed to a logger that drops it. With
// refuseInfo, the minimum priority is raised to WARN, so liblog refuses the library's
// information lines before formatting them.
class DiscardingLog {
public:
    explicit DiscardingLog(bool refuseInfo);
    ~DiscardingLog();
    DiscardingLog(const DiscardingLog&) = delete;
    DiscardingLog& operator=(const DiscardingLog&) = delete;

private:
    int previousPriority_;
};

struct CapturedLine {
    int priority;
    std::string text;
};

// For its lifetime, every line liblog formats is kept (whatever the minimum priority was,
// information lines are let through). Not for timed code.
class CapturingLog {
public:
    CapturingLog();
    ~CapturingLog();
    CapturingLog(const CapturingLog&) = delete;
    CapturingLog& operator=(const CapturingLog&) = delete;

    // The lines kept so far, which are then forgotten.
    std::vector<CapturedLine> take();

private:
    int previousPriority_;
};

}  // namespace lunavel::bench

#endif  // LUNAVEL_BENCH_LOG_SINK_H
