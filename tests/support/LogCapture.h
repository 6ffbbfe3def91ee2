// Captures the library's log lines through liblog's logger hook.
#ifndef LUNAVEL_TESTS_LOG_CAPTURE_H
#define LUNAVEL_TESTS_LOG_CAPTURE_H

#include <string>
#include <vector>

namespace lunavel::testing {

struct LogLine {
    int priority;
    std::string tag;
    std::string text;
};

// Installs a logger for its lifetime; lines logged on any thread are collected.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    std::vector<std::string> texts() const;
    void clear();
};

// The text after "[function.line] " with the prefix checked: info lines lose
// "Lunavel LOG: " as well. Empty when the line does not have that shape.
std::string messageOf(const std::string& line);
// The function name shown in the prefix, or empty.
std::string functionOf(const std::string& line);

}  // namespace lunavel::testing

#endif  // LUNAVEL_TESTS_LOG_CAPTURE_H
