// Sends the library's log lines to a sink chosen per thread, so that engines on
// several threads each keep (or drop) their own lines. Without a sink, lines are dropped.
#ifndef LUNAVEL_REPLAY_LOG_ROUTER_H
#define LUNAVEL_REPLAY_LOG_ROUTER_H

#include <string>
#include <vector>

namespace lunavel::replay {

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(int priority, const char* tag, const char* message) = 0;
};

// Installs the router as liblog's logger; later calls do nothing.
void installLogRouter();

// Routes this thread's lines to `sink` for the object's lifetime.
class ScopedLogSink {
public:
    explicit ScopedLogSink(LogSink* sink);
    ~ScopedLogSink();
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
    LogSink* previous_;
};

struct RecordedLine {
    int priority;
    std::string tag;
    std::string message;
};

class LogRecorder : public LogSink {
public:
    void write(int priority, const char* tag, const char* message) override;
    const std::vector<RecordedLine>& lines() const { return lines_; }

private:
    std::vector<RecordedLine> lines_;
};

// The line as `logcat -v threadtime` and `logcat -v brief` print it; `sequence`
// numbers the time stamp.
std::string threadtimeLine(const RecordedLine& line, int sequence);
std::string briefLine(const RecordedLine& line);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_LOG_ROUTER_H
