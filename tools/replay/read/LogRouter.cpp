#include "read/LogRouter.h"

#include <android/log.h>

#include <cstdio>
#include <mutex>

namespace lunavel::replay {

namespace {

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

void installLogRouter() {
    static std::once_flag once;
    std::call_once(once, [] { __android_log_set_logger(route); });
}

ScopedLogSink::ScopedLogSink(LogSink* sink) : previous_(currentSink) { currentSink = sink; }

ScopedLogSink::~ScopedLogSink() { currentSink = previous_; }

void LogRecorder::write(int priority, const char* tag, const char* message) {
    lines_.push_back(RecordedLine{priority, tag, message});
}

std::string threadtimeLine(const RecordedLine& line, int sequence) {
    const int millis = sequence % 1000;
    const int seconds = (sequence / 1000) % 60;
    const int minutes = (sequence / 60000) % 60;
    char head[64];
    std::snprintf(head, sizeof head, "06-11 14:%02d:%02d.%03d  4242  4317 %c ", minutes, seconds, millis,
                  priorityLetter(line.priority));
    return head + line.tag + ": " + line.message;
}

std::string briefLine(const RecordedLine& line) {
    char head[8];
    std::snprintf(head, sizeof head, "%c/", priorityLetter(line.priority));
    return head + line.tag + "( 4242): " + line.message;
}

}  // namespace lunavel::replay
