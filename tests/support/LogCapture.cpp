/*
 * Collects log lines in one process-wide list guarded by a mutex. Constructing a capture empties
 * the list and installs the collecting hook; destroying it installs a discarding one. Captures
 * share both, so only one should live at a time.
 */
#include "support/LogCapture.h"

#include <android/log.h>

#include <mutex>
#include <regex>

namespace lunavel::testing {

namespace {

std::mutex& captureMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<LogLine>& captured() {
    static std::vector<LogLine> lines;
    return lines;
}

// Runs on the logging thread. Tag and message are copied into strings, and a null tag becomes
// empty.
void collect(const __android_logger_data* data, const char* message) {
    std::lock_guard<std::mutex> lock(captureMutex());
    captured().push_back(LogLine{data->priority, data->tag != nullptr ? data->tag : "", message});
}

void discard(const __android_logger_data*, const char*) {}

const std::regex& prefixPattern() {
    // In "[run.42 ] Lunavel LOG: ok" group 1 is run and the suffix is ok.
    static const std::regex pattern(R"(^\[([A-Za-z_][A-Za-z0-9_]*)\.(\d+) *\] (Lunavel LOG: )?)");
    return pattern;
}

}  // namespace

LogCapture::LogCapture() {
    clear();
    __android_log_set_logger(collect);
}

LogCapture::~LogCapture() { __android_log_set_logger(discard); }

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(captureMutex());
    return captured();
}

std::vector<std::string> LogCapture::texts() const {
    std::vector<std::string> result;
    // lines() takes the lock and returns a copy; locking here too would deadlock.
    for (const LogLine& line : lines()) {
        result.push_back(line.text);
    }
    return result;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(captureMutex());
    captured().clear();
}

std::string messageOf(const std::string& line) {
    std::smatch match;
    if (!std::regex_search(line, match, prefixPattern())) {
        return std::string();
    }
    return match.suffix().str();
}

std::string functionOf(const std::string& line) {
    std::smatch match;
    if (!std::regex_search(line, match, prefixPattern())) {
        return std::string();
    }
    return match[1].str();
}

}  // namespace lunavel::testing
