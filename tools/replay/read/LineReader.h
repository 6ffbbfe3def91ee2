// Lines of an input read as a stream, each at most kLongestLine bytes, so that what the tool holds does not
// grow with what it reads.
#ifndef LUNAVEL_REPLAY_LINE_READER_H
#define LUNAVEL_REPLAY_LINE_READER_H

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace lunavel::replay {

// No line of a log or a CSV the tool reads comes near this; an endless line is an error here.
inline constexpr std::size_t kLongestLine = 1024 * 1024;

class LineReader {
public:
    // SOURCE names the input in messages. A UTF-8 byte order mark before the first line is dropped.
    LineReader(std::istream& in, std::string source);

    // The next line without its line feed (and without one '\r' before it); false at the end of the input.
    // Throws InputError for a line longer than kLongestLine and for a read error.
    bool next(std::string& line);
    // 1-based number of the line `next` returned last.
    int lineNumber() const { return lineNumber_; }

private:
    bool fill();
    [[noreturn]] void tooLong() const;

    std::istream& in_;
    std::string source_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    int lineNumber_ = 0;
};

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_LINE_READER_H
