/*
 * Passes liblog's output to the sink of the thread that logs, and prints recorded lines back as
 * logcat text. After installLogRouter(), route() looks up the calling thread's sink, which a
 * ScopedLogSink sets and later puts back. A LogRecorder used as the sink copies the lines, and
 * logcatEntry() lays one out with fixed ids and a time made from the sequence number.
 */
#include "read/LogRouter.h"

#include <android/log.h>

#include <cstdio>
#include <mutex>

namespace lunavel::replay {

namespace {

// Not owned: the sink must outlive the ScopedLogSink that put it here. A new thread starts with
// none, whatever its creator had set.
thread_local LogSink* currentSink = nullptr;

void route(const __android_logger_data* data, const char* message) {
    if (currentSink != nullptr) {
        currentSink->write(data->priority, data->tag != nullptr ? data->tag : "", message);
    }
}

char priorityLetter(int priority) {
    switch (priority) {
        case ANDROID_LOG_VERBOSE: return 'V';
        case ANDROID_LOG_DEBUG: return 'D';
        case ANDROID_LOG_INFO: return 'I';
        case ANDROID_LOG_WARN: return 'W';
        case ANDROID_LOG_ERROR: return 'E';
        case ANDROID_LOG_FATAL: return 'F';
        default: return 'S';
    }
}

}  // namespace

// The logger is set for the whole process; only the choice of sink is per thread.
void installLogRouter() {
    static std::once_flag once;
    std::call_once(once, [] { __android_log_set_logger(route); });
}

// Keeping the previous sink lets scopes nest, and a null sink mutes the thread for a while. Scopes
// must end in reverse order, on the thread that opened them.
ScopedLogSink::ScopedLogSink(LogSink* sink) : previous_(currentSink) { currentSink = sink; }

ScopedLogSink::~ScopedLogSink() { currentSink = previous_; }

void LogRecorder::write(int priority, const char* tag, const char* message) {
    lines_.push_back(RecordedLine{priority, tag, message});
}

const char* logcatFormatName(LogcatFormat format) {
    switch (format) {
        case LogcatFormat::Threadtime: return "threadtime";
        case LogcatFormat::Brief: return "brief";
        case LogcatFormat::Time: return "time";
        case LogcatFormat::Tag: return "tag";
        case LogcatFormat::Process: return "process";
        case LogcatFormat::Thread: return "thread";
        case LogcatFormat::Raw: return "raw";
        case LogcatFormat::Long: return "long";
    }
    return "?";
}

// Sequence 61234 gives 14:01:01.234; the time wraps after 3600000. Only the head goes through the
// fixed buffer, so a message of any length stays whole.
std::string logcatEntry(const RecordedLine& line, LogcatFormat format, int sequence) {
    const int millis = sequence % 1000;
    const int seconds = (sequence / 1000) % 60;
    const int minutes = (sequence / 60000) % 60;
    char time[32];
    std::snprintf(time, sizeof time, "06-11 14:%02d:%02d.%03d", minutes, seconds, millis);
    const char priority = priorityLetter(line.priority);
    const char* tag = line.tag.c_str();
    const int pid = 4242;
    const int tid = 4317;
    // As logcat prints them: ids in five columns, tags padded to eight.
    char head[512];
    switch (format) {
        case LogcatFormat::Threadtime:
            std::snprintf(head, sizeof head, "%s %5d %5d %c %-8s: ", time, pid, tid, priority, tag);
            break;
        case LogcatFormat::Brief: std::snprintf(head, sizeof head, "%c/%-8s(%5d): ", priority, tag, pid); break;
        case LogcatFormat::Time: std::snprintf(head, sizeof head, "%s %c/%-8s(%5d): ", time, priority, tag, pid); break;
        case LogcatFormat::Tag: std::snprintf(head, sizeof head, "%c/%-8s: ", priority, tag); break;
        case LogcatFormat::Process:
            std::snprintf(head, sizeof head, "%c(%5d) ", priority, pid);
            return head + line.message + "  (" + line.tag + ")";
        case LogcatFormat::Thread: std::snprintf(head, sizeof head, "%c(%5d:%5d) ", priority, pid, tid); break;
        // The shared return below appends to the head, so it has to be an empty string here.
        case LogcatFormat::Raw: head[0] = '\0'; break;
        case LogcatFormat::Long:
            std::snprintf(head, sizeof head, "[ %s %5d:%5d %c/%-8s ]\n", time, pid, tid, priority, tag);
            // This line feed ends the message line; the one the caller adds makes the blank line
            // that closes the entry.
            return head + line.message + "\n";
    }
    return head + line.message;
}

std::string threadtimeLine(const RecordedLine& line, int sequence) {
    return logcatEntry(line, LogcatFormat::Threadtime, sequence);
}

std::string briefLine(const RecordedLine& line) { return logcatEntry(line, LogcatFormat::Brief, 0); }

}  // namespace lunavel::replay
