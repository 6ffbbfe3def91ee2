// Where a line of a device log holds its message and, in the logcat formats that print one, its tag:
// threadtime, brief, time, tag and process on the line itself, long on a header line of its own before the
// message; thread and raw print none.
#ifndef LUNAVEL_REPLAY_LOGCAT_LINE_H
#define LUNAVEL_REPLAY_LOGCAT_LINE_H

#include <cstddef>
#include <optional>
#include <string>

namespace lunavel::replay {

struct LogcatMessage {
    std::optional<std::string> tag;  // none in the thread and raw formats, or for a line of no format known here
    std::size_t start = 0;           // the message is line[start, end)
    std::size_t end = 0;
};

// Reads the lines of one log in order, since a long-format header names the tag of the lines up to the next
// blank line.
class LogcatLines {
public:
    // The message of LINE, or nothing for a line that holds none (a long-format header, a blank line).
    std::optional<LogcatMessage> message(const std::string& line);

private:
    std::optional<std::string> longTag_;
};

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_LOGCAT_LINE_H
