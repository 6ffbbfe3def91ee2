/*
 * Reduces a run's summary to the figures the tuner judges, folds the figures of all captures into
 * one score, and orders scores. captureFigures runs per capture, scoreOf applies satisfies to each
 * of its results, and ranksBefore compares the totals field by field.
 */
#include "run/TuneObjective.h"

#include <cmath>
#include <cstdio>

#include "run/Summary.h"

namespace lunavel::replay {

CaptureFigures captureFigures(const Summary& summary) {
    CaptureFigures f;
    f.results = summary.results;
    f.inside = summary.subjectInside;
    const std::size_t counted = summary.results - summary.nonFinite;
    // Results without a finite centre leave the divisor: 200 results, 4 of them not finite, with
    // 194 inside give 194 / 196, or 98.98 percent, which misses a minimum of 99.
    f.insidePercent = counted > 0 ? 100.0 * static_cast<double>(f.inside) / static_cast<double>(counted) : 100.0;
    f.held = summary.held;
    f.heldPercent = summary.heldPercent;
    f.longestAwayHold = summary.longestAwayHold;
    // A NaN would spread into the mean over all captures and leave ranksBefore unable to order the
    // score.
    f.jitter = std::isnan(summary.smoothedJitter) ? 0.0 : summary.smoothedJitter;
    f.meanDistance = summary.meanDistance;
    return f;
}

CaptureFigures captureFigures(const RunResult& run) { return captureFigures(summarize(run)); }

bool satisfies(const CaptureFigures& figures, const TuneRule& rule) {
    // Both limits are inclusive: exactly 99 percent inside and an away hold of exactly 5 pass the
    // default rule.
    return figures.insidePercent >= rule.minInsidePercent && figures.longestAwayHold <= rule.maxAway;
}

// STILL is read by the index of FIGURES, so it must be at least as long.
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
