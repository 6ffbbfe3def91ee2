/*
 * Turns a run's summary into labelled texts and into sentences about holds whose subject moved
 * away. The summary refers to calls by index, and both functions translate those into the frame
 * numbers a reader knows. Figures that do not exist appear as "n/a".
 */
#include "write/Figures.h"

#include <cmath>

#include "write/TextFormat.h"

namespace lunavel::replay {

namespace {

std::string frameOf(const RunResult& run, std::size_t call) {
    // An index past the last call gives "?" instead of reading outside the list.
    return call < run.calls.size() ? std::to_string(run.calls[call].frameIndex) : std::string("?");
}

}  // namespace

std::string shown(const char* format, double value) { return std::isnan(value) ? "n/a" : printed(format, value); }

std::vector<std::pair<std::string, std::string>> summaryFigures(const RunResult& run, const Summary& s) {
    std::string maxDistance = "n/a";
    // Without results there is no call that the maximum could belong to.
    if (s.results > 0) {
        maxDistance = shown("%.2f", s.maxDistance) + " at frame " + frameOf(run, s.maxDistanceCall);
    }
    std::string longest = "0";
    // longestHold is an index into holds and is read only when there is one. A hold of 12 reads
    // "12 (frames 40 to 51)".
    if (!s.holds.empty()) {
        const Hold& h = s.holds[s.longestHold];
        longest = std::to_string(h.length) + " (frames " + frameOf(run, h.firstCall) + " to " +
                  frameOf(run, h.lastCall) + ")";
    }
    std::string drift = "n/a";
    // worstDrift is an optional index into holds, dereferenced twice: once for the option, once
    // for the hold.
    if (s.worstDrift) {
        const Hold& h = s.holds[*s.worstDrift];
        drift = shown("%.2f", h.maxDrift) + " at frame " + frameOf(run, h.maxDriftCall);
    }
    // A list of pairs rather than a map, so the rows keep this order.
    return {
        {"frames", std::to_string(s.frames)},
        {"results", std::to_string(s.results)},
        {"frames without subject", std::to_string(s.withoutSubject)},
        {"held frames", std::to_string(s.held) + " (" + shown("%.1f", s.heldPercent) + " %)"},
        {"jitter, tracked (px/frame²)", shown("%.3f", s.trackedJitter)},
        {"jitter, smoothed (px/frame²)", shown("%.3f", s.smoothedJitter)},
        {"jitter reduction (%)", shown("%.1f", s.jitterReduction)},
        {"window to subject, mean (px)", shown("%.2f", s.meanDistance)},
        {"window to subject, max (px)", maxDistance},
        {"longest hold (frames)", longest},
        {"subject away while held (px)", drift},
    };
}

std::vector<std::string> walkedAwayNotes(const RunResult& run, const Summary& s) {
    std::vector<std::string> notes;
    for (const Hold& h : s.holds) {
        if (h.walkedAway) {
            notes.push_back("the window stayed held for " + std::to_string(h.length) + " frames (frames " +
                            frameOf(run, h.firstCall) + " to " + frameOf(run, h.lastCall) +
                            ") while its subject moved up to " + shown("%.2f", h.maxDrift) +
                            " px away, out of the central half of the crop");
        }
    }
    return notes;
}

}  // namespace lunavel::replay
