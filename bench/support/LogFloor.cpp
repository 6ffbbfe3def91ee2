/*
 * Records the log lines an engine writes for a run of frames and can write them again without the
 * engine. record captures the lines frame by frame, and parse turns each text back into a format
 * index and argument values by reading the format as a pattern. replayFrame then passes those
 * values to liblog, which has to format them again. Finally check replays everything once and
 * compares it with the captured text, so problem() must be consulted before the replay is used.
 */
#include "support/LogFloor.h"

#include <android/log.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "SmoothAlgo.h"
#include "diagnostics/LogFormats.h"
#include "support/FrameStream.h"

namespace lunavel::bench {

namespace {

const char* const kTag = kLogTag;

// The formats of the lines a frame can write, as the library passes them.
enum Format : std::size_t {
    kFrameRecord,
    kMapped,
    kMappingRefused,
    kCursor,
    kFitting,
    kFinalOutput,
    kInvalidInput,
    kFormatCount
};

// The order must match the enum: parse stores the index found here and replayLine switches on it.
const char* const kFormats[kFormatCount] = {
    logfmt::kFrameRecord, logfmt::kMapped,      logfmt::kMappingRefused, logfmt::kCursor,
    logfmt::kFitting,     logfmt::kFinalOutput, logfmt::kInvalidInput,
};

// The library's own channel has this shape: a variadic function that makes the argument list.
__attribute__((noinline)) int logLine(int priority, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = __android_log_vprint(priority, tag, format, args);
    va_end(args);
    return result;
}

}  // namespace

// The result is never null; a failure is told by problem_ alone, and the floor may then hold only
// part of the lines.
std::unique_ptr<LogFloor> LogFloor::record(int32_t delayNum, std::size_t warmUpFrames, std::size_t frames) {
    std::unique_ptr<LogFloor> floor(new LogFloor());
    std::vector<CapturedLine> all;
    {
        // Drops the lines of engine creation and warm-up. The block ends before check runs,
        // because check opens its own CapturingLog and both would use the same list of lines.
        DiscardingLog quiet(false);
        SmoothHandle handle;
        const AlgoInfo algo{delayNum, 0, 0};
        if (createSmoothAlgo(&handle, &algo) != 0) {
            floor->problem_ = "no engine for this delay";
            return floor;
        }
        feedFrames(handle, 0, warmUpFrames);
        CapturingLog capture;
        for (std::size_t i = 0; i < frames; ++i) {
            // One frame at a time, so that the captured lines can be assigned to their frame. The
            // start is stored even if no line follows, which gives a silent frame an empty range.
            feedFrames(handle, warmUpFrames + i, 1);
            floor->frameStarts_.push_back(floor->lines_.size());
            for (const CapturedLine& captured : capture.take()) {
                Line line{};
                if (!floor->parse(captured, line)) {
                    floor->problem_ = "unrecognised line: " + captured.text;
                    return floor;
                }
                floor->lines_.push_back(line);
                all.push_back(captured);
            }
        }
    }
    floor->check(all);
    return floor;
}

// Tries the formats in enum order and takes the first that consumes the whole text. Values left by
// a failed attempt do no harm, as replayLine reads only the members the matching format has
// filled.
bool LogFloor::parse(const CapturedLine& captured, Line& line) {
    for (std::size_t format = 0; format < kFormatCount; ++format) {
        const char* f = kFormats[format];
        const char* t = captured.text.c_str();
        std::size_t count = 0;
        bool matched = true;
        while (matched && *f != '\0') {
            if (*f != '%') {
                // If the text ends early, its terminator differs from the format's character and
                // the loop stops before t is read again.
                matched = *f++ == *t++;
                continue;
            }
            ++f;
            const bool leftJustified = *f == '-';
            if (leftJustified) {
                ++f;
            }
            // Moves f past the width digits; without digits f stays put and width is 0. A
            // precision is not understood: "%.2f" would reach the switch with '.' and reject the
            // format.
            const long width = std::strtol(f, const_cast<char**>(&f), 10);
            while (*f == 'l') {
                ++f;
            }
            const char conversion = *f++;
            char* end = nullptr;
            Value& value = line.values[count++];
            switch (conversion) {
                case 's': {
                    // Runs to the next literal character of the format (the '.' after the name).
                    const char* stop = std::strchr(t, *f);
                    matched = stop != nullptr && stop != t;
                    if (matched) {
                        // Set nodes do not move, so the pointer stays valid as more names are
                        // added, and equal names share one string.
                        value.text = texts_.emplace(t, static_cast<std::size_t>(stop - t)).first->c_str();
                        t = stop;
                    }
                    break;
                }
                case 'd': {
                    const char* begin = t;
                    value.integer = std::strtoll(t, &end, 10);
                    matched = end != t;
                    t = end;
                    // Skips the padding after the number, but only up to the width, so that
                    // literal spaces in the format still match. For "%-4d", "12" is followed by
                    // two skipped spaces. Leading padding is already skipped by strtoll.
                    while (leftJustified && *t == ' ' && t - begin < width) {
                        ++t;
                    }
                    break;
                }
                case 'f':
                case 'F':
                    value.real = std::strtod(t, &end);
                    matched = end != t;
                    t = end;
                    break;
                default: matched = false; break;
            }
        }
        if (matched && *t == '\0') {
            line.priority = captured.priority;
            line.format = format;
            return true;
        }
    }
    return false;
}

void LogFloor::replayFrame(std::size_t frame) const {
    // The last frame has no successor and runs to the end of lines_. Starts {0, 3, 3} with 5 lines
    // give frames of 3, 0 and 2 lines. frame must be below frameCount().
    const std::size_t end = frame + 1 < frameStarts_.size() ? frameStarts_[frame + 1] : lines_.size();
    for (std::size_t i = frameStarts_[frame]; i < end; ++i) {
        replayLine(lines_[i]);
    }
}

void LogFloor::replayLine(const Line& line) const {
    const Value* v = line.values;
    const char* format = kFormats[line.format];
    const auto i = [v](std::size_t k) { return static_cast<int>(v[k].integer); };
    // The indices follow the order of conversions in each format, and variadic arguments are not
    // converted to suit it. A changed format therefore needs its case changed here in both order
    // and type.
    switch (line.format) {
        case kFrameRecord:
            logLine(line.priority, kTag, format, v[0].text, i(1), v[2].integer, i(3), i(4), i(5), i(6), v[7].real,
                    v[8].real, v[9].real, v[10].real, v[11].real, v[12].real, v[13].real, v[14].real, i(15), v[16].real,
                    v[17].real, i(18), i(19), i(20), i(21), i(22));
            break;
        case kMapped: logLine(line.priority, kTag, format, v[0].text, i(1), v[2].real, v[3].real, i(4), i(5)); break;
        case kMappingRefused: logLine(line.priority, kTag, format, v[0].text, i(1), i(2), i(3), i(4), i(5)); break;
        case kCursor: logLine(line.priority, kTag, format, v[0].text, i(1), i(2)); break;
        case kFitting:
            logLine(line.priority, kTag, format, v[0].text, i(1), v[2].real, v[3].real, v[4].real, v[5].real, v[6].real,
                    v[7].real);
            break;
        case kFinalOutput:
            logLine(line.priority, kTag, format, v[0].text, i(1), i(2), v[3].real, v[4].real, i(5), i(6), v[7].real);
            break;
        case kInvalidInput: logLine(line.priority, kTag, format, v[0].text, i(1)); break;
        default: break;
    }
}

// Compares text and priority in order and reports the first difference. This also shows whether
// numbers read back from text print the same again.
void LogFloor::check(const std::vector<CapturedLine>& captured) {
    CapturingLog capture;
    for (std::size_t frame = 0; frame < frameCount(); ++frame) {
        replayFrame(frame);
    }
    const std::vector<CapturedLine> replayed = capture.take();
    if (replayed.size() != captured.size()) {
        problem_ = "the replay wrote another number of lines";
        return;
    }
    for (std::size_t k = 0; k < replayed.size(); ++k) {
        if (replayed[k].text != captured[k].text || replayed[k].priority != captured[k].priority) {
            problem_ = "replayed \"" + replayed[k].text + "\" for \"" + captured[k].text + "\"";
            return;
        }
    }
}

}  // namespace lunavel::bench
