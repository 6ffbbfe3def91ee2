// The floor under the per-frame call: the very log lines one engine writes for
// a stretch of frames, with their formats and argument values, handed straight
// to __android_log_vprint and nothing else.
#ifndef LUNAVEL_BENCH_LOG_FLOOR_H
#define LUNAVEL_BENCH_LOG_FLOOR_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/LogSink.h"

namespace lunavel::bench {

class LogFloor {
public:
    // Runs an engine with this delay through `warmUpFrames` frames of the looped stream, then
    // records the lines of the next `frames` frames.
    static std::unique_ptr<LogFloor> record(int32_t delayNum, std::size_t warmUpFrames, std::size_t frames);

    // Hands the lines of recorded frame `frame` to __android_log_vprint, as the engine did.
    void replayFrame(std::size_t frame) const;

    std::size_t frameCount() const { return frameStarts_.size(); }
    std::size_t lineCount() const { return lines_.size(); }
    // Empty when every recorded line was recognised and replays to the same text; else what differs.
    const std::string& problem() const { return problem_; }

private:
    // One value of a line: which member holds it follows from the line's format.
    struct Value {
        long long integer;
        double real;
        const char* text;
    };
    static constexpr std::size_t kMostValues = 23;
    struct Line {
        int priority;
        std::size_t format;
        Value values[kMostValues];
    };

    LogFloor() = default;
    bool parse(const CapturedLine& captured, Line& line);
    void replayLine(const Line& line) const;
    void check(const std::vector<CapturedLine>& captured);

    std::vector<Line> lines_;
    std::vector<std::size_t> frameStarts_;
    std::set<std::string> texts_;
    std::string problem_;
};

}  // namespace lunavel::bench

#endif  // LUNAVEL_BENCH_LOG_FLOOR_H
