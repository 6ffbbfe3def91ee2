// What lunavel-replay reads: a stream of frame records, resets and engine starts,
// with the results a device log holds for each call when the input is a log.
#ifndef LUNAVEL_REPLAY_INPUT_H
#define LUNAVEL_REPLAY_INPUT_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "SmoothAlgo.h"

namespace lunavel::replay {

// A malformed input: where it is (1-based line and column) and what is wrong.
class InputError : public std::runtime_error {
public:
    InputError(const std::string& source, int line, int column, const std::string& message);
    const std::string& source() const { return source_; }
    int line() const { return line_; }
    int column() const { return column_; }
    const std::string& message() const { return message_; }

private:
    std::string source_;
    int line_;
    int column_;
    std::string message_;
};

// A "Final Output" line as the log printed it: the centre with six decimals.
struct LoggedResult {
    std::string centerXText;
    std::string centerYText;
    double centerX = 0.0;
    double centerY = 0.0;
    int32_t cropWindowWidth = 0;
    int32_t cropWindowHeight = 0;
    int line = 0;
};

enum class EventKind { Frame, Reset, NewEngine };

struct Event {
    EventKind kind = EventKind::Frame;
    SmoothInfo frame{};
    // NewEngine: the creation values when the log shows them.
    std::optional<AlgoInfo> algoInfo;
    // Frame: what the log says this call returned (a log input only).
    std::optional<LoggedResult> logged;
    bool loggedRefused = false;
    int line = 0;
};

// Sizes used where a CSV leaves a column out, and for the built-in scenario.
struct Geometry {
    int32_t trackingWidth = 1920;
    int32_t trackingHeight = 1080;
    int32_t eisInputWidth = 1920;
    int32_t eisInputHeight = 1080;
    int32_t eisOutputWidth = 1920;
    int32_t eisOutputHeight = 1080;
};

struct Stream {
    std::string name;
    std::string format;  // "log", "csv" or "scenario"
    std::vector<Event> events;
    // A log input: whether it holds "Final Output" lines, and its tuning line if any.
    bool hasLoggedResults = false;
    std::string loggedTuning;

    std::size_t frameCount() const;
};

// Reads a file and tells its format from the content: a CSV when the first
// non-empty line is a header of field names, a device log otherwise.
Stream loadInput(const std::string& path, const Geometry& defaults);
Stream parseInputText(const std::string& text, const std::string& name, const Geometry& defaults);

// Splits on '\n', dropping one '\r' before it; a final line feed ends the last line.
std::vector<std::string> splitLines(const std::string& text);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_INPUT_H
