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

// The formats of `logcat -v FORMAT`.
enum class LogcatFormat { Threadtime, Brief, Time, Tag, Process, Thread, Raw, Long };
inline constexpr LogcatFormat kLogcatFormats[] = {LogcatFormat::Threadtime, LogcatFormat::Brief,   LogcatFormat::Time,
                                                  LogcatFormat::Tag,        LogcatFormat::Process, LogcatFormat::Thread,
                                                  LogcatFormat::Raw,        LogcatFormat::Long};
const char* logcatFormatName(LogcatFormat format);

// The entry as `logcat -v FORMAT` prints it, without its last line feed (a long entry is a header line, the
// message and a blank line); `sequence` numbers the time stamp.
std::string logcatEntry(const RecordedLine& line, LogcatFormat format, int sequence);
std::string threadtimeLine(const RecordedLine& line, int sequence);
std::string briefLine(const RecordedLine& line);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_LOG_ROUTER_H
