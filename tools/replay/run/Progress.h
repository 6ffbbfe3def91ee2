// The progress line on standard error for long runs: how much is done of how much, at what rate, and a note.
#ifndef LUNAVEL_REPLAY_PROGRESS_H
#define LUNAVEL_REPLAY_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <string>

namespace lunavel::replay {

// Whether standard error is a terminal: progress is shown only there.
bool progressWanted();

class Progress {
public:
    // UNIT names what is counted ("frames", "runs"); TOTAL 0: unknown. Nothing is printed unless `enabled`.
    Progress(std::string label, std::string unit, int64_t total, bool enabled);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Redraws at most a few times a second, and always when all is done. NOTE follows the figures.
    void update(int64_t done, const std::string& note = std::string());
    // The total changes as more work is planned.
    void setTotal(int64_t total) { total_ = total; }
    // Prints the final figures and ends the line.
    void finish();

private:
    void draw(int64_t done);

    std::string label_;
    std::string unit_;
    int64_t total_;
    bool enabled_;
    bool finished_ = false;
    int64_t done_ = 0;
    std::string note_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_PROGRESS_H
