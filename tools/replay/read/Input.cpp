/*
 * Delivers the events of a file or a text stream on demand, and gathers a whole input when asked.
 * FrameSource pulls lines until its queue holds an event; the first line with content picks the
 * CSV or the log parser, which gets that line and each later one. At the end of the input the
 * parser's end() releases what it still held. loadInput and parseInputText go through the same
 * next(), so they accept and refuse the same inputs.
 */
#include "read/Input.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "read/CsvReader.h"
#include "read/LineReader.h"
#include "read/LogParser.h"

namespace lunavel::replay {

namespace {

std::string located(const std::string& source, int line, int column, const std::string& message) {
    std::string where = source;
    if (line > 0) {
        where += ":" + std::to_string(line);
        if (column > 0) {
            where += ":" + std::to_string(column);
        }
    }
    return where + ": " + message;
}

}  // namespace

InputError::InputError(const std::string& source, int line, int column, const std::string& message)
    : std::runtime_error(located(source, line, column, message)),
      source_(source),
      line_(line),
      column_(column),
      message_(message) {}

std::size_t Stream::frameCount() const {
    std::size_t count = 0;
    for (const Event& event : events) {
        count += event.kind == EventKind::Frame ? 1 : 0;
    }
    return count;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) {
            end = text.size();
        }
        std::size_t stop = end;
        // The test against start keeps an empty line from looking at the byte before it, which is
        // not part of it.
        if (stop > start && text[stop - 1] == '\r') {
            --stop;
        }
        lines.push_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

namespace {

bool blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

FrameSource::FrameSource(const std::string& path, const Geometry& defaults) : name_(path), defaults_(defaults) {
    std::error_code ec;
    // Some systems open a directory as a stream and fail only on reading, so it is refused first.
    // The error code keeps a failed check from throwing; the open below then reports the cause.
    if (std::filesystem::is_directory(path, ec)) {
        throw InputError(path, 0, 0, "is a directory");
    }
    // Cleared so that a cause left by an earlier call is not reported as this one's.
    errno = 0;
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file) {
        const int cause = errno;
        const std::string why = cause != 0 ? ": " + std::string(std::strerror(cause)) : std::string();
        throw InputError(path, 0, 0, "cannot open the file" + why);
    }
    in_ = std::move(file);
    // The reader keeps a reference to the stream, so in_ must own the stream before and for as
    // long as lines_ exists.
    lines_ = std::make_unique<LineReader>(*in_, name_);
}

FrameSource::FrameSource(std::unique_ptr<std::istream> in, const std::string& name, const Geometry& defaults)
    : in_(std::move(in)), name_(name), defaults_(defaults), lines_(std::make_unique<LineReader>(*in_, name_)) {}

// Defined here because unique_ptr needs the complete LineReader and EventParser to delete them.
FrameSource::~FrameSource() = default;

bool FrameSource::hasLoggedResults() const { return parser_ && parser_->hasLoggedResults; }

std::string FrameSource::loggedTuning() const { return parser_ ? parser_->loggedTuning : std::string(); }

bool FrameSource::next(Event& event) {
    std::string line;
    while (ready_.empty() && !ended_) {
        if (!lines_->next(line)) {
            // Set before anything below can throw, so that a later call returns false instead of
            // reading on.
            ended_ = true;
            if (!parser_) {
                throw InputError(name_, 0, 0,
                                 lines_->lineNumber() == 0 ? "empty file" : "empty file (only blank lines)");
            }
            parser_->end(ready_);
            break;
        }
        if (!parser_) {
            if (blank(line)) {
                continue;
            }
            const bool csv = looksLikeCsvHeader(line);
            // The line that decides the format is not used up: it goes to the new parser below as
            // its first line.
            parser_ = csv ? csvParser(name_, defaults_) : logParser(name_);
            format_ = csv ? "csv" : "log";
        }
        parser_->line(line, lines_->lineNumber(), ready_);
    }
    if (ready_.empty()) {
        return false;
    }
    event = ready_.front();
    ready_.pop_front();
    return true;
}

namespace {

Stream collect(FrameSource& source) {
    Stream stream;
    stream.name = source.name();
    Event event;
    while (source.next(event)) {
        stream.events.push_back(event);
    }
    stream.format = source.format();
    stream.hasLoggedResults = source.hasLoggedResults();
    stream.loggedTuning = source.loggedTuning();
    return stream;
}

}  // namespace

Stream parseInputText(const std::string& text, const std::string& name, const Geometry& defaults) {
    FrameSource source(std::make_unique<std::istringstream>(text), name, defaults);
    return collect(source);
}

Stream loadInput(const std::string& path, const Geometry& defaults) {
    FrameSource source(path, defaults);
    return collect(source);
}

SmoothInfo frameWithGeometry(int64_t frameIndex, const Geometry& geometry) {
    SmoothInfo info{};
    info.frameIndex = frameIndex;
    info.eisInfo.eisInputWidth = geometry.eisInputWidth;
    info.eisInfo.eisInputHeight = geometry.eisInputHeight;
    info.eisInfo.eisOutputWidth = geometry.eisOutputWidth;
    info.eisInfo.eisOutputHeight = geometry.eisOutputHeight;
    info.trackingInfo.trackingInputWidth = geometry.trackingWidth;
    info.trackingInfo.trackingInputHeight = geometry.trackingHeight;
    return info;
}

}  // namespace lunavel::replay
