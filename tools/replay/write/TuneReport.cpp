/*
 * Writes the tuner's result as text: the rule, the recommended and starting tunings, a table that
 * sets their figures side by side for each capture, and the reason for the choice. The first trial
 * is the starting tuning, so there must be at least one. Captures and each trial's figures are
 * parallel lists addressed by the same index. The closing lines name the captures on which the
 * recommendation misses the rule, split by whether any tried tuning meets it there.
 */
#include "write/TuneReport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "write/TextFormat.h"

namespace lunavel::replay {

namespace {

std::string count(std::size_t value) { return std::to_string(value); }

// What keeps FIGURES from meeting the rule, or empty.
std::string breaches(const CaptureFigures& f, const TuneRule& rule) {
    std::string text;
    // Both comparisons are strict, so a value exactly at its limit is no breach. When both limits
    // are missed, the two reasons are joined by a semicolon.
    if (f.insidePercent < rule.minInsidePercent) {
        text = "subject inside the central half in " + printed("%.1f", f.insidePercent) + "% of the results (" +
               printed("%g", rule.minInsidePercent) + "% wanted)";
    }
    if (f.longestAwayHold > rule.maxAway) {
        text += std::string(text.empty() ? "" : "; ") + "held " + count(f.longestAwayHold) +
                " results in a row with the subject outside (at most " + count(rule.maxAway) + ")";
    }
    return text;
}

std::string row(const std::string& label, const std::string& still, const std::vector<std::string>& pairs) {
    char head[64];
    // Labels are padded and also cut to 26 characters, so a long capture name cannot push the
    // cells out of line.
    std::snprintf(head, sizeof head, "%-26.26s %-5s", label.c_str(), still.c_str());
    std::string line = head;
    for (const std::string& cell : pairs) {
        char text[32];
        std::snprintf(text, sizeof text, " %9s", cell.c_str());
        line += text;
    }
    return line + "\n";
}

}  // namespace

std::string tuneReport(const TuneOutcome& outcome, const std::vector<TuneCapture>& captures, const TuneRule& rule,
                       const std::string& startName) {
    const Trial& start = outcome.trials.front();
    const Trial& pick = outcome.trials[outcome.recommended];
    std::string still;
    std::size_t stillCount = 0;
    for (const TuneCapture& c : captures) {
        if (c.still) {
            still += (still.empty() ? "" : ", ") + c.label;
            ++stillCount;
        }
    }
    std::string out = "tune: " + count(captures.size()) + (captures.size() == 1 ? " capture, " : " captures, ") +
                      count(outcome.trials.size()) + " tunings tried of " + count(outcome.space.gridSize()) +
                      " in the grid, delayNum " + std::to_string(outcome.space.delayNum) + "\n";
    out += "rule: the subject inside the central half of the window in at least " +
           printed("%g", rule.minInsidePercent) +
           "% of the results of every capture, never held while outside for more than " + count(rule.maxAway) +
           " results; then the most held results on " +
           (stillCount == captures.size() ? std::string("every capture") : still) + "; then the least jitter\n\n";
    out += "recommended: " + describeTuning(outcome.space, pick.tuning) + "\n";
    // "recommended" has 11 characters, so a shorter start name is padded to match: "default" gets
    // 4 extra spaces and both tunings begin in the same column. A longer name gets none.
    out += startName + ": " + std::string(startName.size() < 11 ? 11 - startName.size() : 0, ' ') +
           describeTuning(outcome.space, start.tuning) + "\n\n";

    char groups[160];
    // Each heading takes 18 characters and 2 spaces, 20 in all, which equals the two cells of 10
    // that row() writes for a pair. Changing one width means changing the other.
    std::snprintf(groups, sizeof groups, "%-26s %-5s   %-18s  %-18s  %-18s  %-18s  %s\n", "capture", "still",
                  "inside %", "away-held", "held %", "jitter", "mean px");
    out += groups;
    // Cut to the 9 characters of a cell, the length of "recommend".
    const std::string s = startName.substr(0, 9);
    out += row("", "", {s, "recommend", s, "recommend", s, "recommend", s, "recommend", s, "recommend"});
    for (std::size_t c = 0; c < captures.size(); ++c) {
        const CaptureFigures& a = start.figures[c];
        const CaptureFigures& b = pick.figures[c];
        out += row(captures[c].label, captures[c].still ? "yes" : "no",
                   {printed("%.1f", a.insidePercent), printed("%.1f", b.insidePercent), count(a.longestAwayHold),
                    count(b.longestAwayHold), printed("%.1f", a.heldPercent), printed("%.1f", b.heldPercent),
                    printed("%.3f", a.jitter), printed("%.3f", b.jitter), printed("%.1f", a.meanDistance),
                    printed("%.1f", b.meanDistance)});
    }
    out +=
        "(inside: results with the subject in the central half; away-held: the longest run of held results with "
        "the subject outside; jitter: px/frame^2)\n\n";

    if (outcome.decider) {
        const Trial& other = outcome.trials[*outcome.decider];
        out += "decided by the rule: the nearest tuning that the objective prefers (" +
               describeTuning(outcome.space, other.tuning) + ", " + describeScore(other.score) + ") fails on:\n";
        for (std::size_t c = 0; c < captures.size(); ++c) {
            const std::string why = breaches(other.figures[c], rule);
            // Only captures that the recommendation does serve are listed. One that both tunings
            // fail would not explain why the preferred one was passed over.
            if (!why.empty() && satisfies(pick.figures[c], rule)) {
                out += "  " + captures[c].label + ": " + why + "\n";
            }
        }
    } else {
        out += "decided by the objective: no tuning tried holds more still results, or as many with less jitter\n";
    }
    for (const std::size_t c : outcome.unsatisfiable) {
        double bestInside = 0.0;
        // Starts at the largest value so that the first trial replaces it. The two bests are
        // tracked separately and may come from different trials.
        std::size_t leastAway = SIZE_MAX;
        for (const Trial& t : outcome.trials) {
            bestInside = std::max(bestInside, t.figures[c].insidePercent);
            leastAway = std::min(leastAway, t.figures[c].longestAwayHold);
        }
        out += "not served: " + captures[c].label + ": no tuning tried meets the rule on it (best reached: inside " +
               printed("%.1f", bestInside) + "%, away-held " + count(leastAway) +
               "); the recommendation serves the other captures\n";
    }
    for (std::size_t c = 0; c < captures.size(); ++c) {
        // True when the capture is not among the unsatisfiable ones, which already had their line
        // above; this keeps a capture from being reported twice.
        const bool alone =
            std::find(outcome.unsatisfiable.begin(), outcome.unsatisfiable.end(), c) == outcome.unsatisfiable.end();
        if (alone && !satisfies(pick.figures[c], rule)) {
            out += "not served: " + captures[c].label + ": " + breaches(pick.figures[c], rule) +
                   "; some tunings meet the rule on it, but none tried does so together with the other captures\n";
        }
    }
    return out;
}

}  // namespace lunavel::replay
