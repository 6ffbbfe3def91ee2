// What lunavel-replay reads: a stream of frame records, resets and engine starts,
// with the results a device log holds for each call when the input is a log.
#ifndef LUNAVEL_REPLAY_INPUT_H
#define LUNAVEL_REPLAY_INPUT_H

#include <cstdint>
#include <deque>
#include <istream>
#include <memory>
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

// A frame record numbered FRAMEINDEX with GEOMETRY's image sizes, no subject and no EIS displacement.
SmoothInfo frameWithGeometry(int64_t frameIndex, const Geometry& geometry);

struct Stream {
    std::string name;
    std::string format;  // "log", "csv" or "scenario"
    std::vector<Event> events;
    // A log input: whether it holds "Final Output" lines, and its tuning line if any.
    bool hasLoggedResults = false;
    std::string loggedTuning;

    std::size_t frameCount() const;
};

class EventParser;

// An input read event by event: memory stays flat however long the input is. The format is told from the
// content: a CSV when the first line that is not blank is meant as a header of field names (see
// looksLikeCsvHeader), a device log otherwise.
class FrameSource {
public:
    // Opens PATH; throws InputError when it cannot (a directory, a missing file...).
    FrameSource(const std::string& path, const Geometry& defaults);
    // Reads IN, named NAME in messages.
    FrameSource(std::unique_ptr<std::istream> in, const std::string& name, const Geometry& defaults);
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    // The next event; false at the end of the input. Throws InputError for anything that does not read.
    bool next(Event& event);

    const std::string& name() const { return name_; }
    // "log" or "csv", once next() has been called.
    const std::string& format() const { return format_; }
    // A log input: known in full at the end of the input.
    bool hasLoggedResults() const;
    std::string loggedTuning() const;

private:
    std::unique_ptr<std::istream> in_;
    std::string name_;
    Geometry defaults_;
    std::unique_ptr<class LineReader> lines_;
    std::unique_ptr<EventParser> parser_;
    std::deque<Event> ready_;
    std::string format_;
    bool ended_ = false;
};

// The whole input as a stream: every event held, each a small fixed record.
Stream loadInput(const std::string& path, const Geometry& defaults);
Stream parseInputText(const std::string& text, const std::string& name, const Geometry& defaults);

// Splits on '\n', dropping one '\r' before it; a final line feed ends the last line.
std::vector<std::string> splitLines(const std::string& text);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_INPUT_H
