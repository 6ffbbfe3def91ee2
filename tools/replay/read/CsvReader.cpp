#include "read/CsvReader.h"

#include <algorithm>

#include "read/Numbers.h"

namespace lunavel::replay {

namespace {

enum class Kind { Int32, Int64, Float };

struct Column {
    const char* name;
    Kind kind;
    bool required;
};

const Column kColumns[] = {
    {"frameIndex", Kind::Int64, false},        {"recordStatus", Kind::Int32, false},
    {"eisInputWidth", Kind::Int32, false},     {"eisInputHeight", Kind::Int32, false},
    {"eisOutputWidth", Kind::Int32, false},    {"eisOutputHeight", Kind::Int32, false},
    {"cornerPointsDiff0x", Kind::Float, false}, {"cornerPointsDiff0y", Kind::Float, false},
    {"cornerPointsDiff1x", Kind::Float, false}, {"cornerPointsDiff1y", Kind::Float, false},
    {"cornerPointsDiff2x", Kind::Float, false}, {"cornerPointsDiff2y", Kind::Float, false},
    {"cornerPointsDiff3x", Kind::Float, false}, {"cornerPointsDiff3y", Kind::Float, false},
    {"rotation", Kind::Int32, false},          {"trackingInputWidth", Kind::Int32, false},
    {"trackingInputHeight", Kind::Int32, false}, {"centerPointX", Kind::Float, true},
    {"centerPointY", Kind::Float, true},       {"cropWindowWidth", Kind::Int32, true},
    {"cropWindowHeight", Kind::Int32, true},
};
constexpr std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

// The record field a column fills, by the column's position in kColumns.
void store(SmoothInfo& info, std::size_t column, int64_t whole, float real) {
    EisInfo& eis = info.eisInfo;
    TrackingInfo& tracking = info.trackingInfo;
    const int32_t i32 = static_cast<int32_t>(whole);
    switch (column) {
        case 0: info.frameIndex = whole; break;
        case 1: info.recordStatus = i32; break;
        case 2: eis.eisInputWidth = i32; break;
        case 3: eis.eisInputHeight = i32; break;
        case 4: eis.eisOutputWidth = i32; break;
        case 5: eis.eisOutputHeight = i32; break;
        case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: {
            Point2f& corner = eis.cornerPointsDiff[(column - 6) / 2];
            ((column - 6) % 2 == 0 ? corner.x : corner.y) = real;
            break;
        }
        case 14: tracking.rotation = i32; break;
        case 15: tracking.trackingInputWidth = i32; break;
        case 16: tracking.trackingInputHeight = i32; break;
        case 17: tracking.centerPoint.x = real; break;
        case 18: tracking.centerPoint.y = real; break;
        case 19: tracking.cropWindowWidth = i32; break;
        case 20: tracking.cropWindowHeight = i32; break;
        default: break;
    }
}

// Fields of one line with the 1-based column where each starts.
std::vector<std::pair<std::string, int>> splitFields(const std::string& line) {
    std::vector<std::pair<std::string, int>> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        const std::size_t end = comma == std::string::npos ? line.size() : comma;
        fields.emplace_back(line.substr(start, end - start), static_cast<int>(start + 1));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return fields;
}

bool blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

const std::vector<std::string>& csvColumnNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const Column& column : kColumns) {
            all.emplace_back(column.name);
        }
        return all;
    }();
    return names;
}

Stream readCsv(const std::vector<std::string>& lines, const std::string& name, const Geometry& defaults) {
    Stream stream;
    stream.name = name;
    stream.format = "csv";

    std::size_t headerLine = 0;
    while (headerLine < lines.size() && blank(lines[headerLine])) {
        ++headerLine;
    }
    if (headerLine == lines.size()) {
        throw InputError(name, 0, 0, "empty file");
    }

    // Position of each known column in a row, or -1 when the file leaves it out.
    std::vector<long> position(kColumnCount, -1);
    const auto header = splitFields(lines[headerLine]);
    const int headerNo = static_cast<int>(headerLine + 1);
    for (std::size_t f = 0; f < header.size(); ++f) {
        const std::string field = trimmed(header[f].first);
        const auto known = std::find_if(std::begin(kColumns), std::end(kColumns),
                                        [&](const Column& c) { return field == c.name; });
        if (known == std::end(kColumns)) {
            throw InputError(name, headerNo, header[f].second, "unknown column \"" + field + "\"");
        }
        const std::size_t index = static_cast<std::size_t>(known - std::begin(kColumns));
        if (position[index] >= 0) {
            throw InputError(name, headerNo, header[f].second, "column \"" + field + "\" given twice");
        }
        position[index] = static_cast<long>(f);
    }
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        if (kColumns[c].required && position[c] < 0) {
            throw InputError(name, headerNo, 1, std::string("required column \"") + kColumns[c].name + "\" missing");
        }
    }

    std::size_t last = lines.size();
    while (last > headerLine + 1 && blank(lines[last - 1])) {
        --last;
    }
    int64_t row = 0;
    for (std::size_t n = headerLine + 1; n < last; ++n, ++row) {
        const int lineNo = static_cast<int>(n + 1);
        if (blank(lines[n])) {
            throw InputError(name, lineNo, 1, "empty line between rows");
        }
        const auto fields = splitFields(lines[n]);
        if (fields.size() != header.size()) {
            const int column = fields.size() > header.size() ? fields[header.size()].second
                                                             : static_cast<int>(lines[n].size() + 1);
            throw InputError(name, lineNo, column,
                             std::to_string(fields.size()) + " fields where the header has " +
                                 std::to_string(header.size()));
        }
        SmoothInfo info{};
        info.frameIndex = row;
        info.eisInfo.eisInputWidth = defaults.eisInputWidth;
        info.eisInfo.eisInputHeight = defaults.eisInputHeight;
        info.eisInfo.eisOutputWidth = defaults.eisOutputWidth;
        info.eisInfo.eisOutputHeight = defaults.eisOutputHeight;
        info.trackingInfo.trackingInputWidth = defaults.trackingWidth;
        info.trackingInfo.trackingInputHeight = defaults.trackingHeight;
        for (std::size_t c = 0; c < kColumnCount; ++c) {
            if (position[c] < 0) {
                continue;
            }
            const auto& [raw, column] = fields[static_cast<std::size_t>(position[c])];
            const std::string text = trimmed(raw);
            int64_t whole = 0;
            int32_t narrow = 0;
            float real = 0.0f;
            bool ok = false;
            const char* kind = "";
            switch (kColumns[c].kind) {
                case Kind::Int64: ok = readInt64(text, whole); kind = "a 64-bit integer"; break;
                case Kind::Int32: ok = readInt32(text, narrow); whole = narrow; kind = "a 32-bit integer"; break;
                case Kind::Float: ok = readFloat(text, real); kind = "a number"; break;
            }
            if (!ok) {
                throw InputError(name, lineNo, column,
                                 "cannot read \"" + text + "\" as " + kind + " for " + kColumns[c].name);
            }
            store(info, c, whole, real);
        }
        Event event;
        event.kind = EventKind::Frame;
        event.frame = info;
        event.line = lineNo;
        stream.events.push_back(event);
    }
    if (stream.events.empty()) {
        throw InputError(name, headerNo, 1, "a header but no rows");
    }
    return stream;
}

}  // namespace lunavel::replay
