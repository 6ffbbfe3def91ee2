/*
 * Swaps liblog's process-wide logger and minimum priority for a scope; on exit the priority is
 * restored, while the discarding logger stays installed.
 */
#include "support/LogSink.h"

#include <android/log.h>

#include <utility>

namespace lunavel::bench {

namespace {

void discardLine(const __android_logger_data*, const char*) {}

// The logger callback carries no user pointer, so the lines live in one static list. A second
// CapturingLog would clear the lines of the first.
std::vector<CapturedLine>& capturedLines() {
    static std::vector<CapturedLine> lines;
    return lines;
}

void keepLine(const __android_logger_data* data, const char* message) {
    capturedLines().push_back(CapturedLine{data->priority, message});
}

}  // namespace

DiscardingLog::DiscardingLog(bool refuseInfo)
    : previousPriority_(__android_log_set_minimum_priority(refuseInfo ? ANDROID_LOG_WARN : ANDROID_LOG_INFO)) {
    __android_log_set_logger(discardLine);
}

DiscardingLog::~DiscardingLog() { __android_log_set_minimum_priority(previousPriority_); }

CapturingLog::CapturingLog() : previousPriority_(__android_log_set_minimum_priority(ANDROID_LOG_INFO)) {
    capturedLines().clear();
    __android_log_set_logger(keepLine);
}

CapturingLog::~CapturingLog() {
    // The logger is changed first, so that no line is added after the clear.
    __android_log_set_logger(discardLine);
    __android_log_set_minimum_priority(previousPriority_);
    capturedLines().clear();
}

std::vector<CapturedLine> CapturingLog::take() { return std::exchange(capturedLines(), {}); }

}  // namespace lunavel::bench
