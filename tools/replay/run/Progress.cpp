/*
 * Draws a single progress line on standard error, returning to its start with \r for each redraw.
 * update() records the count and redraws at intervals; finish() draws the last count once and ends
 * the line, and the destructor ends it when finish() was not reached.
 */
#include "run/Progress.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace lunavel::replay {

bool progressWanted() { return isatty(STDERR_FILENO) == 1; }

Progress::Progress(std::string label, std::string unit, int64_t total, bool enabled)
    : label_(std::move(label)),
      unit_(std::move(unit)),
      total_(total),
      enabled_(enabled),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_) {}

Progress::~Progress() {
    // Without the newline, the next message after an abandoned run could land on the end of the
    // progress line.
    if (enabled_ && !finished_ && done_ > 0) {
        std::fputc('\n', stderr);
    }
}

void Progress::update(int64_t done, const std::string& note) {
    done_ = done;
    if (!enabled_) {
        return;
    }
    note_ = note;
    const auto now = std::chrono::steady_clock::now();
    // lastDraw_ starts at the construction time, so a job done within 250 ms draws nothing before
    // its last update.
    if (now - lastDraw_ >= std::chrono::milliseconds(250) || done == total_) {
        lastDraw_ = now;
        draw(done);
    }
}

void Progress::finish() {
    if (!enabled_ || finished_) {
        return;
    }
    finished_ = true;
    draw(done_);
    std::fputc('\n', stderr);
}

void Progress::draw(int64_t done) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
    const std::string note = note_.empty() ? std::string() : ", " + note_;
    if (total_ > 0) {
        // The three trailing blanks wipe the tail of a previous line that was up to three
        // characters longer.
        std::fprintf(stderr, "\r%s: %lld of %lld %s, %.1f %s/s%s   ", label_.c_str(), static_cast<long long>(done),
                     static_cast<long long>(total_), unit_.c_str(), rate, unit_.c_str(), note.c_str());
    } else {
        std::fprintf(stderr, "\r%s: %lld %s, %.1f %s/s%s   ", label_.c_str(), static_cast<long long>(done),
                     unit_.c_str(), rate, unit_.c_str(), note.c_str());
    }
    std::fflush(stderr);
}

}  // namespace lunavel::replay
