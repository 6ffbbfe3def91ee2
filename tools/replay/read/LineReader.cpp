/*
 * Cuts a stream into lines through one buffer. The unread bytes lie between begin_ and end_:
 * next() searches them for a line feed, calls fill() while there is none, then moves begin_ past
 * the line it returns. The length check in next() is what stops fill() from doubling the buffer
 * without end.
 */
#include "read/LineReader.h"

#include <cstring>
#include <utility>

#include "read/Input.h"

namespace lunavel::replay {

namespace {

constexpr std::size_t kBlock = 64 * 1024;

}  // namespace

LineReader::LineReader(std::istream& in, std::string source) : in_(in), source_(std::move(source)), buffer_(kBlock) {}

bool LineReader::fill() {
    if (eof_) {
        return false;
    }
    // Unread bytes move to the front first, so that used space is taken again before the buffer
    // grows.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) {
        buffer_.resize(buffer_.size() * 2);
    }
    in_.read(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
    const std::size_t got = static_cast<std::size_t>(in_.gcount());
    end_ += got;
    if (in_.bad()) {
        throw InputError(source_, lineNumber_ + 1, 0, "cannot read the file");
    }
    // A short last read sets this state too, yet its bytes count and are still handed on.
    if (!in_) {
        eof_ = true;
    }
    return got > 0;
}

bool LineReader::next(std::string& line) {
    // Bytes after begin_ known to hold no line feed; an offset, because fill() moves the data.
    std::size_t scanned = 0;
    const char* feed = nullptr;
    while (true) {
        feed = static_cast<const char*>(std::memchr(buffer_.data() + begin_ + scanned, '\n', end_ - begin_ - scanned));
        if (feed != nullptr) {
            break;
        }
        scanned = end_ - begin_;
        // One byte more for a '\r' before the line feed.
        if (scanned > kLongestLine + 1) {
            tooLong();
        }
        if (!fill()) {
            break;
        }
    }
    const char* start = buffer_.data() + begin_;
    std::size_t stop = feed != nullptr ? static_cast<std::size_t>(feed - start) : end_ - begin_;
    // A last line without a line feed is still returned; the end is reported only when no byte is
    // left.
    if (feed == nullptr && stop == 0) {
        return false;
    }
    begin_ += feed != nullptr ? stop + 1 : stop;
    if (stop > 0 && start[stop - 1] == '\r') {
        --stop;
    }
    if (stop > kLongestLine) {
        tooLong();
    }
    line.assign(start, stop);
    ++lineNumber_;
    if (lineNumber_ == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) {
        line.erase(0, 3);
    }
    return true;
}

void LineReader::tooLong() const {
    // lineNumber_ counts the lines already returned, so the one at fault is the next.
    throw InputError(source_, lineNumber_ + 1, static_cast<int>(kLongestLine + 1),
                     "line longer than " + std::to_string(kLongestLine) + " bytes (the longest line the tool reads)");
}

}  // namespace lunavel::replay
