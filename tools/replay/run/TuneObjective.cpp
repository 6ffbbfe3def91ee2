#include "run/TuneObjective.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "run/Summary.h"

namespace lunavel::replay {

namespace {

// Farther than a quarter of the window's width or height from its centre: outside the central half.
bool outside(const CallRecord& result) {
    const double dx = std::fabs(static_cast<double>(result.output.cropCenter.x - result.resultTracked.x));
    const double dy = std::fabs(static_cast<double>(result.output.cropCenter.y - result.resultTracked.y));
    return dx > 0.25 * result.output.cropWindowWidth || dy > 0.25 * result.output.cropWindowHeight;
}

}  // namespace

CaptureFigures captureFigures(const RunResult& run) {
    const Summary summary = summarize(run);
    CaptureFigures f;
    f.results = summary.results;
    f.held = summary.held;
    f.heldPercent = summary.heldPercent;
    f.jitter = std::isnan(summary.smoothedJitter) ? 0.0 : summary.smoothedJitter;
    f.meanDistance = summary.meanDistance;

    // Held is judged as the summary judges it: the centre equals the previous result's within one run.
    const CallRecord* previous = nullptr;
    std::size_t awayHold = 0;
    for (const CallRecord& call : run.calls) {
        if (!call.output.isResultValid) {
            continue;
        }
        const bool out = outside(call);
        f.inside += out ? 0 : 1;
        const bool held = previous != nullptr && previous->run == call.run &&
                          previous->output.cropCenter.x == call.output.cropCenter.x &&
                          previous->output.cropCenter.y == call.output.cropCenter.y;
        awayHold = held && out ? awayHold + 1 : 0;
        f.longestAwayHold = std::max(f.longestAwayHold, awayHold);
        previous = &call;
    }
    f.insidePercent = f.results > 0 ? 100.0 * static_cast<double>(f.inside) / static_cast<double>(f.results) : 100.0;
    return f;
}

bool satisfies(const CaptureFigures& figures, const TuneRule& rule) {
    return figures.insidePercent >= rule.minInsidePercent && figures.longestAwayHold <= rule.maxAway;
}

Score scoreOf(const std::vector<CaptureFigures>& figures, const std::vector<bool>& still, const TuneRule& rule,
              std::size_t changedKeys) {
    Score score;
    score.changed = changedKeys;
    for (std::size_t c = 0; c < figures.size(); ++c) {
        score.failed += satisfies(figures[c], rule) ? 0 : 1;
        score.stillHeld += still[c] ? figures[c].held : 0;
        score.jitter += figures[c].jitter;
    }
    score.jitter = figures.empty() ? 0.0 : score.jitter / static_cast<double>(figures.size());
    return score;
}

bool ranksBefore(const Score& a, const Score& b) {
    if (a.failed != b.failed) {
        return a.failed < b.failed;
    }
    if (a.stillHeld != b.stillHeld) {
        return a.stillHeld > b.stillHeld;
    }
    if (a.jitter != b.jitter) {
        return a.jitter < b.jitter;
    }
    return a.changed < b.changed;
}

std::string describeScore(const Score& score) {
    char text[96];
    std::snprintf(text, sizeof text, "held %zu, jitter %.4f", score.stillHeld, score.jitter);
    std::string out = text;
    if (score.failed > 0) {
        out += ", " + std::to_string(score.failed) + (score.failed == 1 ? " capture" : " captures") + " failing";
    }
    return out;
}

}  // namespace lunavel::replay
