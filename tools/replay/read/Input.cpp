#include "read/Input.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "read/CsvReader.h"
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
        if (stop > start && text[stop - 1] == '\r') {
            --stop;
        }
        lines.push_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

namespace {

bool isFieldName(const std::string& token) {
    std::size_t begin = token.find_first_not_of(" \t");
    std::size_t end = token.find_last_not_of(" \t");
    if (begin == std::string::npos) {
        return false;
    }
    if (!(std::isalpha(static_cast<unsigned char>(token[begin])) || token[begin] == '_')) {
        return false;
    }
    for (std::size_t i = begin; i <= end; ++i) {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        if (!(std::isalnum(c) || c == '_')) {
            return false;
        }
    }
    return true;
}

bool looksLikeCsvHeader(const std::string& line) {
    if (line.find(',') == std::string::npos) {
        return false;
    }
    std::stringstream fields(line);
    std::string token;
    while (std::getline(fields, token, ',')) {
        if (!isFieldName(token)) {
            return false;
        }
    }
    return true;
}

}  // namespace

Stream parseInputText(const std::string& text, const std::string& name, const Geometry& defaults) {
    std::string body = text;
    if (body.rfind("\xEF\xBB\xBF", 0) == 0) {
        body.erase(0, 3);
    }
    const std::vector<std::string> lines = splitLines(body);
    for (const std::string& line : lines) {
        if (line.find_first_not_of(" \t") == std::string::npos) {
            continue;
        }
        if (looksLikeCsvHeader(line)) {
            return readCsv(lines, name, defaults);
        }
        break;
    }
    return parseLog(lines, name);
}

Stream loadInput(const std::string& path, const Geometry& defaults) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw InputError(path, 0, 0, "cannot open the file");
    }
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) {
        throw InputError(path, 0, 0, "cannot read the file");
    }
    return parseInputText(content.str(), path, defaults);
}

}  // namespace lunavel::replay
