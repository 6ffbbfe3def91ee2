#include "read/LogParser.h"

#include <cctype>
#include <cstring>

#include "read/Numbers.h"

namespace lunavel::replay {

namespace {

const std::string kInfoMarker = std::string("] ") + logfmt::kInfoMarker;

// A line is told by its text up to its first value or comma (or another stop); the rest must then read back.
std::string keyOf(const char* infoFormat, const char* stops = "%,") {
    const std::string text = logfmt::infoText(infoFormat);
    return text.substr(0, text.find_first_of(stops));
}

// The frame record's format ends in a blank that a copied log may have lost.
std::string withoutTrailingBlanks(const std::string& text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

const std::string kFrameFormat = withoutTrailingBlanks(logfmt::infoText(logfmt::kFrameRecord));
const std::string kFrameStart = keyOf(logfmt::kFrameRecord);
const std::string kFinalOutputStart = keyOf(logfmt::kFinalOutput);
const char* const kFinalOutputFormat = logfmt::infoText(logfmt::kFinalOutput);
const std::string kInvalidInput = keyOf(logfmt::kInvalidInput);
const char* const kAlgoFormat = logfmt::infoText(logfmt::kAlgoInfo);
const std::string kAlgoStart = keyOf(logfmt::kAlgoInfo);
const std::string kBuildStart = keyOf(logfmt::kBuildTime);
const std::string kResetText = logfmt::infoText(logfmt::kReset);
// Its first word: the line is kept as it stands, not read back.
const std::string kTuningStart = keyOf(logfmt::kTuning, " ");

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool startsWith(const std::string& text, std::size_t at, const char* prefix) {
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

bool startsWith(const std::string& text, std::size_t at, const std::string& prefix) {
    return text.compare(at, prefix.size(), prefix) == 0;
}

// The header before the library's prefix names the tag in most formats. A header that
// ends like "Tag: " or holds "P/Tag" with another tag belongs to another program.
bool headerAllowsLibrary(const std::string& header) {
    std::size_t at = header.find(kLibraryTag);
    while (at != std::string::npos) {
        const std::size_t after = at + std::strlen(kLibraryTag);
        const bool boundedLeft = at == 0 || !isWordChar(header[at - 1]);
        const bool boundedRight = after >= header.size() || !isWordChar(header[after]);
        if (boundedLeft && boundedRight) {
            return true;
        }
        at = header.find(kLibraryTag, at + 1);
    }
    const std::string head = trimmed(header);
    if (head.empty()) {
        return true;
    }
    if (head.back() == ':') {
        return false;
    }
    for (std::size_t i = 0; i + 1 < head.size(); ++i) {
        if (std::strchr("VDIWEFS", head[i]) != nullptr && head[i + 1] == '/' && (i == 0 || !isWordChar(head[i - 1]))) {
            return false;
        }
    }
    return true;
}

// A value the pattern matcher took out of a line, with where it starts.
struct Field {
    std::string label;
    std::string text;
    char conversion;  // 'L' for %lld, 'd' or 'f'
    std::size_t column;
};

std::string labelBefore(const std::string& literal) {
    std::size_t end = literal.size();
    while (end > 0 && !(isWordChar(literal[end - 1]) || literal[end - 1] == '.' || literal[end - 1] == ']')) {
        --end;
    }
    std::size_t begin = end;
    while (begin > 0 && (isWordChar(literal[begin - 1]) || literal[begin - 1] == '.' || literal[begin - 1] == '[' ||
                         literal[begin - 1] == ']')) {
        --begin;
    }
    std::string label = literal.substr(begin, end - begin);
    while (!label.empty() && (label.front() == ']' || label.front() == '.')) {
        label.erase(0, 1);
    }
    return label;
}

[[noreturn]] void badValue(const std::string& source, int lineNo, const Field& field, const char* kind) {
    throw InputError(source, lineNo, static_cast<int>(field.column + 1),
                     "cannot read \"" + field.text + "\" as " + kind + " for " + field.label);
}

// Matches `line` from `pos` against a printf-like format of %lld, %d and %f;
// only blanks may follow the last conversion.
std::vector<Field> matchFormat(const std::string& source, int lineNo, const std::string& line, std::size_t pos,
                               const char* format) {
    std::vector<Field> fields;
    const std::string pattern = format;
    std::size_t p = 0;
    std::string previousLiteral;
    auto column = [](std::size_t offset) { return static_cast<int>(offset + 1); };
    while (p < pattern.size()) {
        const std::size_t percent = pattern.find('%', p);
        const std::string literal = pattern.substr(p, percent == std::string::npos ? std::string::npos : percent - p);
        if (!literal.empty()) {
            if (line.compare(pos, literal.size(), literal) != 0) {
                throw InputError(source, lineNo, column(pos), "expected \"" + literal + "\"");
            }
            pos += literal.size();
            previousLiteral = literal;
        }
        if (percent == std::string::npos) {
            break;
        }
        char conversion = 'f';
        std::size_t after = percent + 2;
        if (startsWith(pattern, percent, "%lld")) {
            conversion = 'L';
            after = percent + 4;
        } else if (pattern[percent + 1] == 'd') {
            conversion = 'd';
        }
        const std::size_t nextPercent = pattern.find('%', after);
        const std::string nextLiteral =
            pattern.substr(after, nextPercent == std::string::npos ? std::string::npos : nextPercent - after);
        std::size_t end = 0;
        if (nextLiteral.empty()) {
            end = line.find_last_not_of(" \t");
            end = end == std::string::npos || end < pos ? pos : end + 1;
        } else {
            end = line.find(nextLiteral, pos);
            if (end == std::string::npos) {
                throw InputError(source, lineNo, column(pos),
                                 "expected a value followed by \"" + nextLiteral + "\" for " +
                                     labelBefore(previousLiteral));
            }
        }
        Field field{labelBefore(previousLiteral), line.substr(pos, end - pos), conversion, pos};
        // Checked here so that the leftmost bad value is the one reported.
        int64_t whole = 0;
        int32_t narrow = 0;
        double real = 0.0;
        if (conversion == 'L' && !readInt64(field.text, whole)) {
            badValue(source, lineNo, field, "a 64-bit integer");
        } else if (conversion == 'd' && !readInt32(field.text, narrow)) {
            badValue(source, lineNo, field, "a 32-bit integer");
        } else if (conversion == 'f' && !readDouble(field.text, real)) {
            badValue(source, lineNo, field, "a number");
        }
        fields.push_back(field);
        pos = end;
        p = after;
    }
    if (line.find_first_not_of(" \t", pos) != std::string::npos) {
        throw InputError(source, lineNo, column(pos), "unexpected text after the record");
    }
    return fields;
}

int32_t int32Of(const std::string& source, int lineNo, const Field& field) {
    int32_t value = 0;
    if (!readInt32(field.text, value)) {
        badValue(source, lineNo, field, "a 32-bit integer");
    }
    return value;
}

int64_t int64Of(const std::string& source, int lineNo, const Field& field) {
    int64_t value = 0;
    if (!readInt64(field.text, value)) {
        badValue(source, lineNo, field, "a 64-bit integer");
    }
    return value;
}

float floatOf(const std::string& source, int lineNo, const Field& field) {
    float value = 0.0f;
    if (!readFloat(field.text, value)) {
        badValue(source, lineNo, field, "a number");
    }
    return value;
}

double doubleOf(const std::string& source, int lineNo, const Field& field) {
    double value = 0.0;
    if (!readDouble(field.text, value)) {
        badValue(source, lineNo, field, "a number");
    }
    return value;
}

SmoothInfo frameOf(const std::string& source, int lineNo, const std::vector<Field>& f) {
    SmoothInfo info{};
    info.frameIndex = int64Of(source, lineNo, f[0]);
    info.eisInfo.eisInputWidth = int32Of(source, lineNo, f[1]);
    info.eisInfo.eisInputHeight = int32Of(source, lineNo, f[2]);
    info.eisInfo.eisOutputWidth = int32Of(source, lineNo, f[3]);
    info.eisInfo.eisOutputHeight = int32Of(source, lineNo, f[4]);
    for (std::size_t corner = 0; corner < 4; ++corner) {
        info.eisInfo.cornerPointsDiff[corner].x = floatOf(source, lineNo, f[5 + 2 * corner]);
        info.eisInfo.cornerPointsDiff[corner].y = floatOf(source, lineNo, f[6 + 2 * corner]);
    }
    info.trackingInfo.rotation = int32Of(source, lineNo, f[13]);
    info.trackingInfo.centerPoint.x = floatOf(source, lineNo, f[14]);
    info.trackingInfo.centerPoint.y = floatOf(source, lineNo, f[15]);
    info.trackingInfo.trackingInputWidth = int32Of(source, lineNo, f[16]);
    info.trackingInfo.trackingInputHeight = int32Of(source, lineNo, f[17]);
    info.trackingInfo.cropWindowWidth = int32Of(source, lineNo, f[18]);
    info.trackingInfo.cropWindowHeight = int32Of(source, lineNo, f[19]);
    info.recordStatus = int32Of(source, lineNo, f[20]);
    return info;
}

}  // namespace

std::optional<LibraryLine> findLibraryLine(const std::string& line) {
    const std::size_t marker = line.find(kInfoMarker);
    if (marker == std::string::npos) {
        return std::nullopt;
    }
    // Back from the marker over "[function.line" and the blanks that pad the number.
    std::size_t i = marker;
    while (i > 0 && line[i - 1] == ' ') {
        --i;
    }
    const std::size_t digitsEnd = i;
    while (i > 0 && std::isdigit(static_cast<unsigned char>(line[i - 1])) != 0) {
        --i;
    }
    if (i == digitsEnd || i == 0 || line[i - 1] != '.') {
        return std::nullopt;
    }
    const std::size_t nameEnd = i - 1;
    i = nameEnd;
    while (i > 0 && isWordChar(line[i - 1])) {
        --i;
    }
    if (i == nameEnd || i == 0 || line[i - 1] != '[' ||
        std::isdigit(static_cast<unsigned char>(line[i])) != 0) {
        return std::nullopt;
    }
    if (!headerAllowsLibrary(line.substr(0, i - 1))) {
        return std::nullopt;
    }
    return LibraryLine{line.substr(i, nameEnd - i), marker + kInfoMarker.size()};
}

Stream parseLog(const std::vector<std::string>& lines, const std::string& name) {
    Stream stream;
    stream.name = name;
    stream.format = "log";
    std::optional<std::size_t> lastFrame;

    const std::string tagSuffix = std::string("(") + kLibraryTag + ")";
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string line = lines[n];
        // logcat's "process" format puts the tag at the end of the line.
        const std::size_t lastChar = line.find_last_not_of(" \t");
        if (lastChar != std::string::npos && lastChar + 1 >= tagSuffix.size() &&
            line.compare(lastChar + 1 - tagSuffix.size(), tagSuffix.size(), tagSuffix) == 0) {
            line.erase(lastChar + 1 - tagSuffix.size());
        }
        const int lineNo = static_cast<int>(n + 1);
        const std::optional<LibraryLine> found = findLibraryLine(line);
        if (!found) {
            continue;
        }
        const std::size_t at = found->messageStart;
        const std::string& function = found->function;

        if (function == "checkSmoothInfo" && startsWith(line, at, kFrameStart)) {
            Event event;
            event.kind = EventKind::Frame;
            event.frame = frameOf(name, lineNo, matchFormat(name, lineNo, line, at, kFrameFormat.c_str()));
            event.line = lineNo;
            stream.events.push_back(event);
            lastFrame = stream.events.size() - 1;
        } else if (function == "getSmoothCropWindow" && startsWith(line, at, kFinalOutputStart)) {
            const std::vector<Field> f = matchFormat(name, lineNo, line, at, kFinalOutputFormat);
            LoggedResult result;
            result.centerXText = f[1].text;
            result.centerYText = f[2].text;
            result.centerX = doubleOf(name, lineNo, f[1]);
            result.centerY = doubleOf(name, lineNo, f[2]);
            result.cropWindowWidth = int32Of(name, lineNo, f[3]);
            result.cropWindowHeight = int32Of(name, lineNo, f[4]);
            result.line = lineNo;
            if (!lastFrame) {
                continue;  // the excerpt starts inside a call whose record it does not hold
            }
            Event& frame = stream.events[*lastFrame];
            if (*lastFrame + 1 != stream.events.size() || frame.logged || frame.loggedRefused) {
                throw InputError(name, lineNo, static_cast<int>(at + 1),
                                 "a \"Final Output\" line that follows no frame record of its own (line " +
                                     std::to_string(frame.line) +
                                     " has its result already); are two engines logging at once?");
            }
            frame.logged = result;
            stream.hasLoggedResults = true;
        } else if (function == "getSmoothCropWindow" && startsWith(line, at, kInvalidInput)) {
            if (lastFrame && *lastFrame + 1 == stream.events.size()) {
                stream.events[*lastFrame].loggedRefused = true;
            }
        } else if (function == "Smooth" && startsWith(line, at, kBuildStart)) {
            Event event;
            event.kind = EventKind::NewEngine;
            event.line = lineNo;
            stream.events.push_back(event);
        } else if (function == "checkAlgoInfo" && startsWith(line, at, kAlgoStart)) {
            const std::vector<Field> f = matchFormat(name, lineNo, line, at, kAlgoFormat);
            const AlgoInfo algo{int32Of(name, lineNo, f[0]), int32Of(name, lineNo, f[1]), int32Of(name, lineNo, f[2])};
            if (stream.events.empty() || stream.events.back().kind != EventKind::NewEngine ||
                stream.events.back().algoInfo) {
                Event event;
                event.kind = EventKind::NewEngine;
                event.line = lineNo;
                stream.events.push_back(event);
            }
            stream.events.back().algoInfo = algo;
        } else if (function == "reset" && startsWith(line, at, kResetText)) {
            Event event;
            event.kind = EventKind::Reset;
            event.line = lineNo;
            stream.events.push_back(event);
        } else if (function == "readConfigFromXML" && startsWith(line, at, kTuningStart)) {
            stream.loggedTuning = trimmed(line.substr(at));
        }
    }
    if (stream.frameCount() == 0) {
        throw InputError(name, 0, 0,
                         "no frame record of the library found (a checkSmoothInfo line under the tag " +
                             std::string(kLibraryTag) + "); is this a device log or a CSV with a header line?");
    }
    return stream;
}

}  // namespace lunavel::replay
