/*
 * Turns CSV text into frame events, one for each data row, as lines are fed in. The first line
 * that is not blank maps known columns to their positions in the file; each later row is split,
 * converted by column kind and stored over a record of default sizes. The index of a column in
 * kColumns ties the steps together: it selects the name, the position in a row and the field that
 * store fills. A row goes out at once, since no later line can change it, and the end of the input
 * is refused if it gave no row.
 */
#include "read/CsvReader.h"

#include <algorithm>
#include <utility>

#include "read/Numbers.h"

namespace lunavel::replay {

namespace {

// Selects the number reader for a column and the type named in its errors; both whole kinds reach
// store as int64_t, Float as a float.
enum class Kind { Int32, Int64, Float };

struct Column {
    const char* name;
    Kind kind;
    bool required;
};

// The order is a contract with the case numbers in store: a column moved or inserted here must be
// renumbered there, or values land in the wrong field without an error.
const Column kColumns[] = {
    {"frameIndex", Kind::Int64, false},
    {"recordStatus", Kind::Int32, false},
    {"eisInputWidth", Kind::Int32, false},
    {"eisInputHeight", Kind::Int32, false},
    {"eisOutputWidth", Kind::Int32, false},
    {"eisOutputHeight", Kind::Int32, false},
    {"cornerPointsDiff0x", Kind::Float, false},
    {"cornerPointsDiff0y", Kind::Float, false},
    {"cornerPointsDiff1x", Kind::Float, false},
    {"cornerPointsDiff1y", Kind::Float, false},
    {"cornerPointsDiff2x", Kind::Float, false},
    {"cornerPointsDiff2y", Kind::Float, false},
    {"cornerPointsDiff3x", Kind::Float, false},
    {"cornerPointsDiff3y", Kind::Float, false},
    {"rotation", Kind::Int32, false},
    {"trackingInputWidth", Kind::Int32, false},
    {"trackingInputHeight", Kind::Int32, false},
    {"centerPointX", Kind::Float, true},
    {"centerPointY", Kind::Float, true},
    {"cropWindowWidth", Kind::Int32, true},
    {"cropWindowHeight", Kind::Int32, true},
};
constexpr std::size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

// The record field a column fills, by the column's position in kColumns.
void store(SmoothInfo& info, std::size_t column, int64_t whole, float real) {
    EisInfo& eis = info.eisInfo;
    TrackingInfo& tracking = info.trackingInfo;
    // Loses nothing for the Int32 columns, whose values came through readInt32; frameIndex can be
    // wider, which is why case 0 takes the uncast value.
    const int32_t i32 = static_cast<int32_t>(whole);
    switch (column) {
        case 0: info.frameIndex = whole; break;
        case 1: info.recordStatus = i32; break;
        case 2: eis.eisInputWidth = i32; break;
        case 3: eis.eisInputHeight = i32; break;
        case 4: eis.eisOutputWidth = i32; break;
        case 5: eis.eisOutputHeight = i32; break;
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13: {
            // Columns 6 to 13 are x, y pairs for corners 0 to 3: column 11 gives corner (11 - 6) /
            // 2 = 2 and, 5 being odd, its y.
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
    // Gives at least one field, even for an empty line, and an empty last field after a trailing
    // comma: "a,,b" gives "a" at column 1, "" at 3 and "b" at 4. Quotes have no special meaning.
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
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const Column& column : kColumns) {
            all.emplace_back(column.name);
        }
        return all;
    }();
    return names;
}

bool looksLikeCsvHeader(const std::string& line) {
    if (line.find(',') == std::string::npos) {
        return false;
    }
    for (const auto& field : splitFields(line)) {
        const std::string name = trimmed(field.first);
        if (std::any_of(std::begin(kColumns), std::end(kColumns), [&](const Column& c) { return name == c.name; })) {
            return true;
        }
    }
    return false;
}

namespace {

class CsvParser : public EventParser {
public:
    CsvParser(std::string name, const Geometry& defaults) : name_(std::move(name)), defaults_(defaults) {}

    void line(const std::string& text, int lineNo, std::deque<Event>& ready) override {
        if (blank(text)) {
            // Blank lines before the header are skipped. After it the first one is only
            // remembered, because it becomes an error when a row follows but is accepted at the
            // end of the file.
            if (headerNo_ > 0 && blankSince_ == 0) {
                blankSince_ = lineNo;
            }
            return;
        }
        if (headerNo_ == 0) {
            header(text, lineNo);
            return;
        }
        if (blankSince_ > 0) {
            throw InputError(name_, blankSince_, 1, "empty line between rows");
        }
        ready.push_back(row(text, lineNo));
        // Raised after row() has used it as the default frameIndex, so that the numbering starts
        // at 0.
        ++rows_;
    }

    void end(std::deque<Event>&) override {
        if (headerNo_ == 0) {
            throw InputError(name_, 0, 0, "empty file");
        }
        if (rows_ == 0) {
            throw InputError(name_, headerNo_, 1, "a header but no rows");
        }
    }

private:
    void header(const std::string& text, int lineNo) {
        headerNo_ = lineNo;
        const auto fields = splitFields(text);
        fieldCount_ = fields.size();
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const std::string field = trimmed(fields[f].first);
            if (field.empty()) {
                throw InputError(name_, lineNo, fields[f].second, "empty column name in the header");
            }
            const auto known = std::find_if(std::begin(kColumns), std::end(kColumns),
                                            [&](const Column& c) { return field == c.name; });
            if (known == std::end(kColumns)) {
                throw InputError(name_, lineNo, fields[f].second, "unknown column " + quoted(field));
            }
            const std::size_t index = static_cast<std::size_t>(known - std::begin(kColumns));
            // Positions start at -1, so 0 or more means an earlier header field has claimed this
            // column already.
            if (position_[index] >= 0) {
                throw InputError(name_, lineNo, fields[f].second, "column " + quoted(field) + " given twice");
            }
            position_[index] = static_cast<long>(f);
        }
        // Missing columns are known only once the whole header is mapped; the first one in table
        // order is reported.
        for (std::size_t c = 0; c < kColumnCount; ++c) {
            if (kColumns[c].required && position_[c] < 0) {
                throw InputError(name_, lineNo, 1, std::string("required column \"") + kColumns[c].name + "\" missing");
            }
        }
    }

    Event row(const std::string& text, int lineNo) {
        const auto fields = splitFields(text);
        if (fields.size() != fieldCount_) {
            // With too many fields the error points at the first surplus one, with too few just
            // past the end of the line, where the next field would have begun.
            const int column =
                fields.size() > fieldCount_ ? fields[fieldCount_].second : static_cast<int>(text.size() + 1);
            throw InputError(name_, lineNo, column,
                             std::to_string(fields.size()) + " fields where the header has " +
                                 std::to_string(fieldCount_));
        }
        // Defaults go in first, so that a column the file does have overwrites them and a column
        // it leaves out is simply passed over.
        SmoothInfo info = frameWithGeometry(rows_, defaults_);
        // Goes in table order, not in the file's order, so with several bad values in a row the
        // one reported need not be the leftmost.
        for (std::size_t c = 0; c < kColumnCount; ++c) {
            if (position_[c] < 0) {
                continue;
            }
            const auto& [raw, column] = fields[static_cast<std::size_t>(position_[c])];
            const std::string value = trimmed(raw);
            int64_t whole = 0;
            int32_t narrow = 0;
            float real = 0.0f;
            bool ok = false;
            NumberKind kind = NumberKind::Float;
            switch (kColumns[c].kind) {
                case Kind::Int64:
                    ok = readInt64(value, whole);
                    kind = NumberKind::Int64;
                    break;
                case Kind::Int32:
                    ok = readInt32(value, narrow);
                    // Widened so that store takes both whole kinds through one parameter.
                    whole = narrow;
                    kind = NumberKind::Int32;
                    break;
                case Kind::Float:
                    ok = readFloat(value, real);
                    kind = NumberKind::Float;
                    break;
            }
            if (!ok) {
                const std::string why = whyNotNumber(value, kind);
                // A float beyond its range gets a message of its own; an integer that does not fit
                // is reported as unreadable, with its type.
                throw InputError(name_, lineNo, column,
                                 kind == NumberKind::Float && why == "out of range"
                                     ? quoted(value) + " is out of range for " + kColumns[c].name + " (" +
                                           describe(kind) + ")"
                                     : "cannot read " + quoted(value) + " as " + describe(kind) + " for " +
                                           kColumns[c].name);
            }
            store(info, c, whole, real);
        }
        Event event;
        event.kind = EventKind::Frame;
        event.frame = info;
        event.line = lineNo;
        return event;
    }

    std::string name_;
    Geometry defaults_;
    // Line numbers start at 1, so 0 means that no header has been seen yet.
    int headerNo_ = 0;
    std::size_t fieldCount_ = 0;
    // Position of each known column in a row, or -1 when the file leaves it out.
    std::vector<long> position_ = std::vector<long>(kColumnCount, -1);
    // The first blank line after the header, 0 while there is none.
    int blankSince_ = 0;
    int64_t rows_ = 0;
};

}  // namespace

std::unique_ptr<EventParser> csvParser(const std::string& name, const Geometry& defaults) {
    return std::make_unique<CsvParser>(name, defaults);
}

}  // namespace lunavel::replay
