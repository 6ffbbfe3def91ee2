// A progress line on standard error for long runs: frames done of total and frames per second.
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
    // total 0: unknown. Nothing is printed unless `enabled`.
    Progress(std::string label, int64_t total, bool enabled);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Redraws at most a few times a second.
    void update(int64_t done);
    // Prints the final figures and ends the line.
    void finish();

private:
    void draw(int64_t done);

    std::string label_;
    int64_t total_;
    bool enabled_;
    bool finished_ = false;
    int64_t done_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_PROGRESS_H
