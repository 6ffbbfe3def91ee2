// The contract of a reader: every input ends in a stream or in an InputError, nothing else; a stream's events
// lie on lines of the input, in order, with at least one frame; a message is short, names a line of the input
// and carries no control byte, whatever the input held.
#include "ReaderScenarios.h"

#include <algorithm>
#include <exception>

#include "read/CsvReader.h"
#include "read/Input.h"

namespace lunavel::fuzz {

namespace {

using replay::InputError;
using replay::Stream;

std::size_t linesOf(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

std::string check(const std::string& text, const char* format) {
    const std::size_t lines = linesOf(text);
    try {
        const Stream stream = replay::parseInputText(text, "in", replay::Geometry{});
        if (stream.frameCount() == 0) {
            return "a stream without frames";
        }
        if (stream.format != format) {
            return "read as " + stream.format + ", not " + format;
        }
        int previous = 0;
        for (const replay::Event& event : stream.events) {
            if (event.line < previous || event.line < 1 || static_cast<std::size_t>(event.line) > lines) {
                return "an event at line " + std::to_string(event.line) + " after line " + std::to_string(previous) +
                       " of " + std::to_string(lines);
            }
            previous = event.line;
        }
    } catch (const InputError& error) {
        const std::string what = error.what();
        if (error.line() < 0 || static_cast<std::size_t>(error.line()) > lines || error.column() < 0) {
            return "a message about line " + std::to_string(error.line()) + " of " + std::to_string(lines) + ": " +
                   what.substr(0, 200);
        }
        if (what.size() > 600) {
            return "a message of " + std::to_string(what.size()) + " bytes";
        }
        for (const char c : what) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (u < 0x20 || u > 0x7e) {
                return "a message with the byte " + std::to_string(u) + ": " + what.substr(0, 200);
            }
        }
    } catch (const std::exception& error) {
        return std::string("an exception that is not an InputError: ") + error.what();
    }
    return "";
}

}  // namespace

std::string runCsvReaderScenario(const uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t feed = text.find('\n');
    std::string first = text.substr(0, feed);
    if (!first.empty() && first.back() == '\r') {
        first.pop_back();
    }
    if (!replay::looksLikeCsvHeader(first)) {
        std::string header;
        for (const std::string& name : replay::csvColumnNames()) {
            header += (header.empty() ? "" : ",") + name;
        }
        text = header + "\n" + text;
    }
    return check(text, "csv");
}

std::string runLogReaderScenario(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A text whose first line is meant as a CSV header is the other reader's case.
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start != std::string::npos) {
        std::size_t lineStart = text.rfind('\n', start);
        lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
        std::string first = text.substr(lineStart, text.find('\n', start) - lineStart);
        if (!first.empty() && first.back() == '\r') {
            first.pop_back();
        }
        if (replay::looksLikeCsvHeader(first)) {
            return "";
        }
    }
    return check(text, "log");
}

}  // namespace lunavel::fuzz
