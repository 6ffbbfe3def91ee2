/*
 * Finds the tag and the message range in one line of logcat output without being told the format.
 * LogcatLines::message() tells the formats apart by how the line starts: a bracketed header, a
 * time stamp, or a priority letter followed by a parenthesis or a slash. The helpers read with a
 * Cursor and return nothing when the shape does not fit, and a line that fits no shape counts as
 * all message. Only the long format needs memory between lines, so a log's lines must be passed in
 * order, blank ones included.
 */
#include "read/LogcatLine.h"

#include <cctype>
#include <cstring>
#include <utility>

namespace lunavel::replay {

namespace {

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
// strchr also matches the terminating zero, which peek() returns past the end, so that character
// is ruled out first.
bool isPriority(char c) { return c != '\0' && std::strchr("VDIWEFS", c) != nullptr; }

// A position in a line, moved forward by what it reads there.
class Cursor {
public:
    // Holds a reference, so the line must outlive the cursor and its copies.
    Cursor(const std::string& text, std::size_t at) : text_(text), at_(at) {}

    std::size_t at() const { return at_; }
    // The zero returned past the end stops digits() and blanks() and fails take() for ordinary
    // characters, so callers need no length checks of their own.
    char peek(std::size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }
    bool done() const { return at_ >= text_.size(); }

    bool take(char c) {
        if (peek() != c) {
            return false;
        }
        ++at_;
        return true;
    }
    std::size_t digits() {
        const std::size_t from = at_;
        while (isDigit(peek())) {
            ++at_;
        }
        return at_ - from;
    }
    std::size_t blanks() {
        const std::size_t from = at_;
        while (peek() == ' ') {
            ++at_;
        }
        return at_ - from;
    }
    // Up to the next blank or the end.
    void word() {
        while (!done() && peek() != ' ') {
            ++at_;
        }
    }

private:
    const std::string& text_;
    std::size_t at_;
};

std::string trimmedTag(const std::string& line, std::size_t from, std::size_t to) {
    if (from >= to) {
        return std::string();
    }
    while (from < to && line[from] == ' ') {
        ++from;
    }
    while (to > from && line[to - 1] == ' ') {
        --to;
    }
    return line.substr(from, to - from);
}

// "[YYYY-]MM-DD HH:MM:SS.fraction", as every format with a time prints it.
bool timestamp(Cursor& c) {
    // Counts digits without checking ranges, so 99-99 passes as a date. On failure the cursor
    // stays where reading stopped and must not be used further.
    std::size_t n = c.digits();
    if (n == 4) {
        if (!c.take('-')) {
            return false;
        }
        n = c.digits();
    }
    return n == 2 && c.take('-') && c.digits() == 2 && c.blanks() > 0 && c.digits() == 2 && c.take(':') &&
           c.digits() == 2 && c.take(':') && c.digits() == 2 && c.take('.') && c.digits() > 0;
}

// "P/Tag(  PID): message" (brief, and time after its time stamp) or "P/Tag: message" (tag), from the priority.
std::optional<LogcatMessage> briefOrTag(const std::string& line, std::size_t at) {
    if (!isPriority(line[at]) || at + 1 >= line.size() || line[at + 1] != '/') {
        return std::nullopt;
    }
    const std::size_t tagStart = at + 2;
    const std::size_t paren = line.find('(', tagStart);
    const std::size_t colon = line.find(": ", tagStart);
    // A parenthesis before the first ": " may open the process id. In "I/Tag     ( 4242): hi" the
    // tag is "Tag" and the message starts at 19. If no id follows, as in "I/Foo(bar): x", the
    // parenthesis belongs to the tag and the colon decides below.
    if (paren != std::string::npos && (colon == std::string::npos || paren < colon)) {
        Cursor c(line, paren + 1);
        c.blanks();
        if (c.digits() > 0 && c.take(')') && c.take(':') && c.take(' ')) {
            return LogcatMessage{trimmedTag(line, tagStart, paren), c.at(), line.size()};
        }
    }
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    return LogcatMessage{trimmedTag(line, tagStart, colon), colon + 2, line.size()};
}

// After the time stamp: "  PID  TID P Tag: message" (threadtime, a uid first with "uid") or " P/Tag(PID): message"
// (time).
std::optional<LogcatMessage> afterTimestamp(const std::string& line, Cursor c) {
    // Counts the words passed since the time stamp. "P/" is accepted only as the first word, while
    // a lone priority letter needs at least two words before it, the process and thread ids.
    std::size_t fields = 0;
    while (c.blanks() > 0 && !c.done()) {
        if (isPriority(c.peek()) && c.peek(1) == '/') {
            return fields == 0 ? briefOrTag(line, c.at()) : std::nullopt;
        }
        if (isPriority(c.peek()) && c.peek(1) == ' ' && fields >= 2) {
            const std::size_t tagStart = c.at() + 2;
            const std::size_t colon = line.find(": ", tagStart);
            if (colon == std::string::npos) {
                return std::nullopt;
            }
            return LogcatMessage{trimmedTag(line, tagStart, colon), colon + 2, line.size()};
        }
        const std::size_t from = c.at();
        c.word();
        for (std::size_t i = from; i < c.at(); ++i) {
            // A process or thread id, a uid, a time zone.
            if (std::isalnum(static_cast<unsigned char>(line[i])) == 0 && line[i] != '_' && line[i] != '+' &&
                line[i] != '-') {
                // Other punctuation means plain text that happens to start with a time; message()
                // then returns the whole line untagged.
                return std::nullopt;
            }
        }
        ++fields;
    }
    return std::nullopt;
}

// "P(  PID) message  (Tag)" (process) or "P(  PID:  TID) message" (thread, no tag).
std::optional<LogcatMessage> processOrThread(const std::string& line) {
    Cursor c(line, 0);
    if (!isPriority(c.peek()) || c.peek(1) != '(') {
        return std::nullopt;
    }
    c.take(c.peek());
    c.take('(');
    c.blanks();
    if (c.digits() == 0) {
        return std::nullopt;
    }
    // A colon after the first id marks the thread format, which prints no tag; a closing
    // parenthesis there marks the process format.
    if (c.take(':')) {
        c.blanks();
        if (c.digits() == 0 || !c.take(')') || !c.take(' ')) {
            return std::nullopt;
        }
        return LogcatMessage{std::nullopt, c.at(), line.size()};
    }
    if (!c.take(')') || !c.take(' ')) {
        return std::nullopt;
    }
    std::size_t last = line.size();
    while (last > c.at() && line[last - 1] == ' ') {
        --last;
    }
    // Searching from the end leaves parentheses in the message alone: "I( 4242) f(x)  (Tag)" gives
    // the tag "Tag" and the range 9 to 15, which still includes the two blanks before the tag.
    const std::size_t open = line.rfind('(', last);
    // With no tag at the end, the search may find the parenthesis of the process id, which lies
    // before the message; the rest of the line is then an untagged message.
    if (last == 0 || line[last - 1] != ')' || open == std::string::npos || open < c.at()) {
        return LogcatMessage{std::nullopt, c.at(), line.size()};
    }
    return LogcatMessage{trimmedTag(line, open + 1, last - 1), c.at(), open};
}

// "[ MM-DD HH:MM:SS.mmm  PID: TID P/Tag ]", the header of a long-format entry: its tag.
std::optional<std::string> longHeader(const std::string& line) {
    std::size_t last = line.size();
    while (last > 0 && line[last - 1] == ' ') {
        --last;
    }
    Cursor c(line, 0);
    if (!c.take('[') || c.blanks() == 0 || !timestamp(c) || last == 0 || line[last - 1] != ']') {
        return std::nullopt;
    }
    // Skips the id words until the priority. The bound keeps the scan in front of the closing
    // bracket, at last - 1, and the tag runs up to that bracket, less its padding.
    while (c.blanks() > 0 && c.at() < last - 1) {
        if (isPriority(c.peek()) && c.peek(1) == '/') {
            return trimmedTag(line, c.at() + 2, last - 1);
        }
        c.word();
    }
    return std::nullopt;
}

bool blankLine(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

// Returns nothing for blank lines and long headers, which carry no message. An absent tag in a
// result means the line did not show one.
std::optional<LogcatMessage> LogcatLines::message(const std::string& line) {
    if (blankLine(line)) {
        longTag_.reset();
        return std::nullopt;
    }
    // Tested before the open entry below, so a header starts a new entry even when no blank line
    // closed the last one.
    if (std::optional<std::string> tag = longHeader(line)) {
        longTag_ = std::move(tag);
        return std::nullopt;
    }
    // Inside a long entry each line is message text from offset 0, even one that looks like
    // "I/Tag: x", and takes the header's tag.
    if (longTag_) {
        return LogcatMessage{longTag_, 0, line.size()};
    }
    Cursor c(line, 0);
    std::optional<LogcatMessage> found;
    if (timestamp(c)) {
        found = afterTimestamp(line, c);
    } else {
        found = processOrThread(line);
        if (!found) {
            found = briefOrTag(line, 0);
        }
    }
    return found ? found : LogcatMessage{std::nullopt, 0, line.size()};
}

}  // namespace lunavel::replay
