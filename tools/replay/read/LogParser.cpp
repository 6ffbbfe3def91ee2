/*
 * Rebuilds frame, reset and engine events from a device log. LogReader decides whether the library
 * wrote a line, finds its entry in kMessages and has matchFormat split the text into fields by
 * that entry's printf format. Results, refusals and creation values stand on later lines than the
 * event they belong to, so the newest event waits in pending_ until the next event or end()
 * releases it. A line known to be the library's that fits none of its messages is an error, while
 * lines of other programs are skipped.
 */
#include "read/LogParser.h"

#include <cctype>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "read/LogcatLine.h"
#include "read/Numbers.h"

namespace lunavel::replay {

namespace {

// What LogReader does with a matched line; a line of kind Other is checked against its format and
// then dropped.
enum class Message { Frame, FinalOutput, InvalidInput, BuildTime, Algo, Reset, Tuning, MoreTuning, Other };

struct LibraryMessage {
    Message kind;
    const char* function;  // the name the line carries
    // Begins with the head of the line, with or without the marker; messageText cuts it off.
    const char* format;
};

// The library's messages, in its own formats: the information lines, which carry the marker after their head,
// and the one error line, which does not. Every line of the library is read back against its message in full,
// so that a garbled or reordered line is reported where it is, not skipped.
const LibraryMessage kMessages[] = {
    {Message::Other, "createSmoothAlgo", logfmt::kStartCreating},
    {Message::Other, "createSmoothAlgo", logfmt::kCreateWithoutHandle},
    {Message::Other, "createSmoothAlgo", logfmt::kCreateFailed},
    {Message::Other, "getSmoothCropWindow", logfmt::kCallWithoutEngine},
    {Message::BuildTime, "Smooth", logfmt::kBuildTime},
    {Message::Algo, "checkAlgoInfo", logfmt::kAlgoInfo},
    {Message::Reset, "reset", logfmt::kReset},
    {Message::Tuning, "readConfigFromXML", logfmt::kTuning},
    {Message::MoreTuning, "readConfigFromXML", logfmt::kHoldTuning},
    {Message::MoreTuning, "readConfigFromXML", logfmt::kTrendTuning},
    {Message::Other, "getSmoothCropWindow", logfmt::kNoFrameRecord},
    {Message::Other, "getSmoothCropWindow", logfmt::kNoOutputRecord},
    {Message::Frame, "checkSmoothInfo", logfmt::kFrameRecord},
    {Message::InvalidInput, "getSmoothCropWindow", logfmt::kInvalidInput},
    {Message::Other, "getSmoothCropWindow", logfmt::kCursor},
    {Message::FinalOutput, "getSmoothCropWindow", logfmt::kFinalOutput},
    {Message::Other, "transferToEISCoord", logfmt::kMapped},
    {Message::Other, "transferToEISCoord", logfmt::kMappingRefused},
    {Message::Other, "fitToOutImageBound", logfmt::kFitting},
    {Message::Other, "GaussianFilter", logfmt::kGaussianSigma},
    {Message::Other, "getGaussianFilterOneD", logfmt::kKernelWeight},
    {Message::Other, "MotionFilter", logfmt::kMotionFilter},
};

// The close of a head together with the marker: a line of unknown layout is searched for this
// pair.
const std::string kInfoMarker = std::string("] ") + logfmt::kInfoMarker;

// The cast is needed because isalnum is undefined for negative values, which a char above 127 may
// have.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Needs AT to be at most text.size(), since compare throws beyond it; a text shorter than the
// prefix just compares unequal.
bool startsWith(const std::string& text, std::size_t at, const char* prefix) {
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

// The header before the library's prefix names the tag in most formats. A header that
// ends like "Tag: " or holds "P/Tag" with another tag belongs to another program.
bool headerAllowsLibrary(const std::string& header) {
    std::size_t at = header.find(kLibraryTag);
    while (at != std::string::npos) {
        // The tag must stand as a whole word. Inside a longer name it does not count, and the
        // search goes on one character further.
        const std::size_t after = at + std::strlen(kLibraryTag);
        const bool boundedLeft = at == 0 || !isWordChar(header[at - 1]);
        const bool boundedRight = after >= header.size() || !isWordChar(header[after]);
        if (boundedLeft && boundedRight) {
            return true;
        }
        at = header.find(kLibraryTag, at + 1);
    }
    const std::string head = trimmed(header);
    // No header at all says nothing against the library.
    if (head.empty()) {
        return true;
    }
    if (head.back() == ':') {
        return false;
    }
    for (std::size_t i = 0; i + 1 < head.size(); ++i) {
        // The letter must begin a word: "I/Other" rules the line out, while the "D/" in "ID/" does
        // not.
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
    char conversion;  // 'L' for %lld, else the letter: 'd', 'f', 'F' or 's'
    // An offset from 0; the errors add 1.
    std::size_t column;
};

// Names a value in errors by the last word before it in the format: "size, frame.index = " gives
// "frame.index", and "].x: " gives "x", because brackets and dots left at the front are dropped.
// The result is empty when the literal holds no such word.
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

// Does not return, so a converter that calls it goes on only with a value that was read.
[[noreturn]] void badValue(const std::string& source, int lineNo, const Field& field, NumberKind kind) {
    const bool real = kind == NumberKind::Float || kind == NumberKind::Double;
    if (real && std::string(whyNotNumber(field.text, kind)) == "out of range") {
        throw InputError(source, lineNo, static_cast<int>(field.column + 1),
                         quoted(field.text) + " is out of range for " + field.label + " (" + describe(kind) + ")");
    }
    throw InputError(source, lineNo, static_cast<int>(field.column + 1),
                     "cannot read " + quoted(field.text) + " as " + describe(kind) + " for " + field.label);
}

// Matches `line` from `pos` against a printf-like format of %lld, %d, %f, %F and %s; trailing blanks of
// either are not compared.
std::vector<Field> matchFormat(const std::string& source, int lineNo, const std::string& line, std::size_t pos,
                               const std::string& format) {
    std::vector<Field> fields;
    const std::size_t patternEnd = format.find_last_not_of(' ');
    const std::string pattern = format.substr(0, patternEnd == std::string::npos ? 0 : patternEnd + 1);
    const std::size_t lineLast = line.find_last_not_of(" \t");
    // Held at pos or beyond, so that a line with only blanks from pos on is compared as empty
    // text.
    const std::size_t lineEnd = lineLast == std::string::npos || lineLast < pos ? pos : lineLast + 1;
    std::size_t p = 0;
    std::string previousLiteral;
    auto column = [](std::size_t offset) { return static_cast<int>(offset + 1); };
    // Each turn takes a literal and the conversion after it, p moving through the pattern and pos
    // through the line. For "w=%d h=%d" and "w=12 h=7", "w=" is matched, the coming " h=" ends the
    // first value at "12", and the second value runs to the end as "7".
    while (p < pattern.size()) {
        const std::size_t percent = pattern.find('%', p);
        const std::string literal = pattern.substr(p, percent == std::string::npos ? std::string::npos : percent - p);
        if (!literal.empty()) {
            // The test of pos comes first because compare throws past the end of the string; the
            // last test keeps a literal from reaching into the trailing blanks.
            if (pos > lineEnd || line.compare(pos, literal.size(), literal) != 0 || pos + literal.size() > lineEnd) {
                throw InputError(source, lineNo, column(pos), "expected \"" + literal + "\"");
            }
            pos += literal.size();
            previousLiteral = literal;
        }
        if (percent == std::string::npos) {
            break;
        }
        char conversion = pattern[percent + 1];
        std::size_t after = percent + 2;
        // The one conversion here that is longer than two characters, so both its letter and its
        // length are set apart.
        if (startsWith(pattern, percent, "%lld")) {
            conversion = 'L';
            after = percent + 4;
        }
        const std::size_t nextPercent = pattern.find('%', after);
        const std::string nextLiteral =
            pattern.substr(after, nextPercent == std::string::npos ? std::string::npos : nextPercent - after);
        std::size_t end = 0;
        // With no literal to stop at, the value takes the rest of the line.
        if (nextLiteral.empty()) {
            end = lineEnd;
        } else {
            // The format's last literal ends the line: a text value may hold it too.
            end = nextPercent == std::string::npos && lineEnd >= nextLiteral.size()
                      ? line.rfind(nextLiteral, lineEnd - nextLiteral.size())
                      : line.find(nextLiteral, pos);
            // Searching from the right can land on a copy of the literal before the value, hence
            // the test against pos. An empty value, where end equals pos, passes here and is left
            // to the number readers.
            if (end == std::string::npos || end < pos || end > lineEnd) {
                throw InputError(source, lineNo, column(pos),
                                 "expected a value followed by \"" + nextLiteral + "\" for " +
                                     labelBefore(previousLiteral));
            }
        }
        Field field{labelBefore(previousLiteral), line.substr(pos, end - pos), conversion, pos};
        // Checked here so that the leftmost bad value is the one reported.
        int64_t whole = 0;
        int32_t narrow = 0;
        // Reals are tried as double, the wider type. A frame's reals are read again as float in
        // frameOf, so a value beyond float's range passes here and is refused there.
        double real = 0.0;
        if (conversion == 'L' && !readInt64(field.text, whole)) {
            badValue(source, lineNo, field, NumberKind::Int64);
        } else if (conversion == 'd' && !readInt32(field.text, narrow)) {
            badValue(source, lineNo, field, NumberKind::Int32);
        } else if ((conversion == 'f' || conversion == 'F') && !readDouble(field.text, real)) {
            badValue(source, lineNo, field, NumberKind::Double);
        }
        fields.push_back(field);
        // Stops before the literal that ended the value; the next turn matches that literal
        // itself.
        pos = end;
        p = after;
    }
    // Matters for a format that ends in literal text, since one that ends in a value has taken
    // everything up to lineEnd.
    if (pos < lineEnd) {
        throw InputError(source, lineNo, column(pos), "unexpected text after the record");
    }
    return fields;
}

// This and the next three converters read the text again, because matchFormat checks a number but
// keeps only its text.
int32_t int32Of(const std::string& source, int lineNo, const Field& field) {
    int32_t value = 0;
    if (!readInt32(field.text, value)) {
        badValue(source, lineNo, field, NumberKind::Int32);
    }
    return value;
}

int64_t int64Of(const std::string& source, int lineNo, const Field& field) {
    int64_t value = 0;
    if (!readInt64(field.text, value)) {
        badValue(source, lineNo, field, NumberKind::Int64);
    }
    return value;
}

float floatOf(const std::string& source, int lineNo, const Field& field) {
    float value = 0.0f;
    if (!readFloat(field.text, value)) {
        badValue(source, lineNo, field, NumberKind::Float);
    }
    return value;
}

double doubleOf(const std::string& source, int lineNo, const Field& field) {
    double value = 0.0;
    if (!readDouble(field.text, value)) {
        badValue(source, lineNo, field, NumberKind::Double);
    }
    return value;
}

// The indexes follow the order of the conversions in logfmt::kFrameRecord, which must give at
// least 21 fields: a conversion added or moved there has to be followed here.
SmoothInfo frameOf(const std::string& source, int lineNo, const std::vector<Field>& f) {
    SmoothInfo info{};
    info.frameIndex = int64Of(source, lineNo, f[0]);
    info.eisInfo.eisInputWidth = int32Of(source, lineNo, f[1]);
    info.eisInfo.eisInputHeight = int32Of(source, lineNo, f[2]);
    info.eisInfo.eisOutputWidth = int32Of(source, lineNo, f[3]);
    info.eisInfo.eisOutputHeight = int32Of(source, lineNo, f[4]);
    // Pairs of x and y from field 5 on: corner 2 reads fields 9 and 10 and corner 3 ends at 12,
    // which leaves 13 for the rotation.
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
    // The marker is the anchor, and the head is checked from right to left. In "xyz [reset.42  ] "
    // followed by the marker, the walk passes the blanks, 42, the dot and the name up to the
    // bracket, and "xyz " is left as the header to judge.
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
    // Refuses a head without digits or without the dot; the test for 0 comes before the look at
    // the character on the left.
    if (i == digitsEnd || i == 0 || line[i - 1] != '.') {
        return std::nullopt;
    }
    const std::size_t nameEnd = i - 1;
    i = nameEnd;
    while (i > 0 && isWordChar(line[i - 1])) {
        --i;
    }
    // The name needs at least one character, may not begin with a digit and must stand right after
    // the bracket.
    if (i == nameEnd || i == 0 || line[i - 1] != '[' || std::isdigit(static_cast<unsigned char>(line[i])) != 0) {
        return std::nullopt;
    }
    // A well-formed head is not enough, since another program may log in the same style; the text
    // before the bracket has the last word.
    if (!headerAllowsLibrary(line.substr(0, i - 1))) {
        return std::nullopt;
    }
    return LibraryLine{line.substr(i, nameEnd - i), marker + kInfoMarker.size()};
}

namespace {

// Tells information messages from the others by how their format begins, so the table needs no
// flag for it.
bool marked(const LibraryMessage& message) {
    return std::strncmp(message.format, logfmt::kInfoHead, std::strlen(logfmt::kInfoHead)) == 0;
}

// The text after the head (and the marker).
std::string messageText(const LibraryMessage& message) {
    // Skips by length without comparing, so each format in kMessages must begin with one of these
    // two heads.
    return message.format + std::strlen(marked(message) ? logfmt::kInfoHead : logfmt::kHead);
}

// In a format without tags this name test makes a line the library's, and from then on a text that
// does not fit is an error instead of a line to skip.
bool isLibraryFunction(const std::string& name) {
    for (const LibraryMessage& m : kMessages) {
        if (name == m.function) {
            return true;
        }
    }
    return false;
}

// The head "[function.line] " that starts at AT, as the library writes it.
struct Head {
    std::string function;
    std::size_t end;  // just after it
};

// Unlike findLibraryLine it reads forward from a known place and does not ask for the marker, so
// it also accepts the head of an error line. For "[reset.42  ] done" from 0 it gives "reset" and
// the end 13, where "done" starts.
std::optional<Head> headAt(const std::string& line, std::size_t at) {
    std::size_t i = at;
    if (i >= line.size() || line[i] != '[') {
        return std::nullopt;
    }
    const std::size_t nameStart = ++i;
    while (i < line.size() && isWordChar(line[i])) {
        ++i;
    }
    const std::size_t nameEnd = i;
    if (nameEnd == nameStart || std::isdigit(static_cast<unsigned char>(line[nameStart])) != 0 || i >= line.size() ||
        line[i] != '.') {
        return std::nullopt;
    }
    const std::size_t digitsStart = ++i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) != 0) {
        ++i;
    }
    if (i == digitsStart) {
        return std::nullopt;
    }
    while (i < line.size() && line[i] == ' ') {
        ++i;
    }
    // The scan stops at line.size() at the latest, which keeps i within what startsWith accepts.
    if (!startsWith(line, i, "] ")) {
        return std::nullopt;
    }
    return Head{line.substr(nameStart, nameEnd - nameStart), i + 2};
}

// The text before the first conversion: how a message starts.
std::string leadOf(const std::string& text) { return text.substr(0, text.find('%')); }

// Depends on the order of the lines: a result, a refusal or creation values are tied to whatever
// event is pending when they arrive, so the lines must be fed in log order.
class LogReader : public EventParser {
public:
    explicit LogReader(std::string name) : name_(std::move(name)) {}

    void line(const std::string& text, int lineNo, std::deque<Event>& ready) override {
        const std::optional<LogcatMessage> logged = logcat_.message(text);
        // A missing tag does not rule the line out; its head or the search below then decides.
        if (!logged || (logged->tag && *logged->tag != kLibraryTag)) {
            return;  // no message, or one of another tag
        }
        // Without what the "process" format prints after the message: the tag.
        const std::string line = text.substr(0, logged->end);
        const LibraryMessage* message = nullptr;
        std::size_t at = 0;
        // The start offset still fits the shortened line, as only its tail was cut off.
        const std::optional<Head> head = headAt(line, logged->start);
        if (logged->tag || (head && isLibraryFunction(head->function))) {
            // Under the library's tag, or, in a format without tags, under the head of one of its functions: one of
            // its lines, or an error here.
            std::tie(message, at) = libraryMessage(head, line, logged->start, logged->tag.has_value(), lineNo);
        } else {
            // Nothing says whose line it is: the library's line may stand anywhere in it, after the head of a
            // format not known here.
            const std::optional<LibraryLine> found = findLibraryLine(line);
            // Finding nothing is the normal case here: the line is another program's.
            if (!found) {
                return;
            }
            at = found->messageStart;
            message = identify(*found, line, lineNo);
            // Null means an unknown function with unfamiliar text, which is skipped; a known
            // function with the wrong text has already thrown inside identify.
            if (message == nullptr) {
                return;
            }
        }
        // Throws unless the whole text fits and gives one field for each conversion, so the cases
        // below index f without checking its size.
        const std::vector<Field> f = matchFormat(name_, lineNo, line, at, messageText(*message));
        switch (message->kind) {
            case Message::Frame: {
                Event event;
                event.kind = EventKind::Frame;
                event.frame = frameOf(name_, lineNo, f);
                event.line = lineNo;
                push(event, ready);
                ++frames_;
                break;
            }
            case Message::FinalOutput: {
                LoggedResult result;
                // Field 0 of the format is checked by matchFormat but not kept.
                result.centerXText = f[1].text;
                result.centerYText = f[2].text;
                result.centerX = doubleOf(name_, lineNo, f[1]);
                result.centerY = doubleOf(name_, lineNo, f[2]);
                result.cropWindowWidth = int32Of(name_, lineNo, f[3]);
                result.cropWindowHeight = int32Of(name_, lineNo, f[4]);
                result.line = lineNo;
                if (frames_ == 0) {
                    return;  // the excerpt starts inside a call whose record it does not hold
                }
                // The pending frame takes a result only while it has neither a result nor a
                // refusal. A second result in a row is therefore an error, and so is one that
                // comes after a reset or an engine start.
                if (!pending_ || pending_->kind != EventKind::Frame || pending_->logged || pending_->loggedRefused) {
                    throw InputError(name_, lineNo, static_cast<int>(at + 1),
                                     "a \"Final Output\" line that follows no frame record of its own (line " +
                                         std::to_string(lastFrameLine_) +
                                         " has its result already); are two engines logging at once?");
                }
                pending_->logged = result;
                hasLoggedResults = true;
                break;
            }
            case Message::InvalidInput:
                // Unlike a result, a refusal with no frame waiting is passed over without an
                // error.
                if (pending_ && pending_->kind == EventKind::Frame) {
                    pending_->loggedRefused = true;
                }
                break;
            // Starts an engine event without creation values; an Algo line fills them in if it
            // comes while this event is still pending.
            case Message::BuildTime: {
                Event event;
                event.kind = EventKind::NewEngine;
                event.line = lineNo;
                push(event, ready);
                break;
            }
            case Message::Algo: {
                const AlgoInfo algo{int32Of(name_, lineNo, f[0]), int32Of(name_, lineNo, f[1]),
                                    int32Of(name_, lineNo, f[2])};
                // Creation values complete the engine event that is waiting. If none is, or it has
                // its values already, they start one of their own, so two such lines in a row give
                // two engine starts.
                if (!pending_ || pending_->kind != EventKind::NewEngine || pending_->algoInfo) {
                    Event event;
                    event.kind = EventKind::NewEngine;
                    event.line = lineNo;
                    push(event, ready);
                }
                // Holds a value on both paths, because push has just made the new event the
                // pending one.
                pending_->algoInfo = algo;
                break;
            }
            case Message::Reset: {
                Event event;
                event.kind = EventKind::Reset;
                event.line = lineNo;
                push(event, ready);
                break;
            }
            // Replaces what an earlier start logged, so the last tuning in the log is the one
            // kept. The lines that follow are joined to it: "a=1" and then "b=2" give "a=1; b=2".
            case Message::Tuning: loggedTuning = trimmed(line.substr(at)); break;
            case Message::MoreTuning: loggedTuning += "; " + trimmed(line.substr(at)); break;
            case Message::Other: break;
        }
    }

    void end(std::deque<Event>& ready) override {
        // No later line can complete the last event, so it goes out as it stands, perhaps without
        // a result.
        if (pending_) {
            ready.push_back(*pending_);
            pending_.reset();
        }
        if (frames_ == 0) {
            throw InputError(name_, 0, 0,
                             "no frame record of the library found (a checkSmoothInfo line under the tag " +
                                 std::string(kLibraryTag) + "); is this a device log or a CSV with a header line?");
        }
    }

private:
    // The newest event waits for the lines that belong to its call (its result, its refusal, the engine's
    // creation values); the one before goes out.
    void push(const Event& event, std::deque<Event>& ready) {
        if (pending_) {
            ready.push_back(*pending_);
        }
        pending_ = event;
        // Kept apart from pending_, because the error for a stray result names this line even when
        // a reset or an engine start has taken the frame's place.
        if (event.kind == EventKind::Frame) {
            lastFrameLine_ = event.line;
        }
    }

    // The message of a line that must be the library's, whose message starts at START, and where its text
    // starts; an InputError when it is none of the library's lines.
    std::pair<const LibraryMessage*, std::size_t> libraryMessage(const std::optional<Head>& head,
                                                                 const std::string& line, std::size_t start,
                                                                 bool underTag, int lineNo) const {
        if (head) {
            // A head with the marker leads to the information messages. One without it can be only
            // an unmarked message, which is picked by its function alone; the caller's matchFormat
            // then checks the text.
            if (startsWith(line, head->end, logfmt::kInfoMarker)) {
                const LibraryLine found{head->function, head->end + std::strlen(logfmt::kInfoMarker)};
                // Null here means a function that has no marked message, and the line falls
                // through to the error at the end.
                if (const LibraryMessage* message = identify(found, line, lineNo)) {
                    return {message, found.messageStart};
                }
            } else {
                for (const LibraryMessage& m : kMessages) {
                    if (!marked(m) && head->function == m.function) {
                        return {&m, head->end};
                    }
                }
            }
        }
        // The wording follows what made the line the library's, its tag or its function. Without a
        // tag the caller comes here only with a head, so the second form has a name to show.
        const std::string what = underTag || !head ? "a line under the tag " + std::string(kLibraryTag) +
                                                         " that is none of the library's lines: "
                                                   : "a line of " + head->function + " that is none of its messages: ";
        throw InputError(name_, lineNo, static_cast<int>(start + 1), what + quoted(line.substr(start)));
    }

    // The information message a library line is, or null for a line the library does not write.
    const LibraryMessage* identify(const LibraryLine& found, const std::string& line, int lineNo) const {
        const std::size_t at = found.messageStart;
        const LibraryMessage* only = nullptr;
        std::size_t candidates = 0;
        // Messages of one function are told apart by their text before the first value. The first
        // entry that fits wins, so if one such beginning starts with another, the longer one must
        // stand first in kMessages.
        for (const LibraryMessage& m : kMessages) {
            if (found.function != m.function || !marked(m)) {
                continue;
            }
            ++candidates;
            only = &m;
            const std::string lead = leadOf(messageText(m));
            // A message that begins with a value has an empty lead, which would fit any text, so
            // it can be chosen only as the single candidate below.
            if (!lead.empty() && startsWith(line, at, lead.c_str())) {
                return &m;
            }
        }
        // The one message of a function is returned even when its lead does not fit, so that
        // matchFormat can report the exact place where the line departs from it.
        if (candidates == 1) {
            return only;
        }
        // With several messages to choose from, none can serve as the measure, so the error quotes
        // the text from its start.
        if (candidates > 1) {
            throw InputError(name_, lineNo, static_cast<int>(at + 1),
                             "a line of " + found.function +
                                 " that is none of its messages: " + quoted(line.substr(at)));
        }
        // No marked message has this function name. If the text still begins like a known message,
        // the name is taken to be garbled and reported; otherwise the caller decides between
        // skipping and an error.
        for (const LibraryMessage& m : kMessages) {
            const std::string lead = leadOf(messageText(m));
            // The minimum of 8 characters keeps a short, common beginning from claiming the line
            // of another program.
            if (marked(m) && lead.size() >= 8 && startsWith(line, at, lead.c_str())) {
                // Looks left from the text for the bracket that opens the head; the 1 added here
                // steps past it to the name, and the 1 added below makes the column count from 1.
                const std::size_t nameStart = line.rfind('[', at - 1) + 1;
                throw InputError(name_, lineNo, static_cast<int>(nameStart + 1),
                                 "the message of " + std::string(m.function) + " under the name " +
                                     quoted(found.function));
            }
        }
        return nullptr;
    }

    std::string name_;
    LogcatLines logcat_;
    // Empty before the first event and again after end().
    std::optional<Event> pending_;
    // While it is 0, a result line is dropped as the rest of a call that began before the log; if
    // it is still 0 at the end, the input is refused.
    std::size_t frames_ = 0;
    int lastFrameLine_ = 0;
};

}  // namespace

std::unique_ptr<EventParser> logParser(const std::string& name) { return std::make_unique<LogReader>(name); }

}  // namespace lunavel::replay
