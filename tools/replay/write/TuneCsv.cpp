/*
 * Builds the table of tried tunings: a header, then one line per trial made of the tuning's
 * values, its score and a group of figures for each capture. The header loops over dimensions and
 * captures while the rows loop over each trial's own lists, so those lists must have the same
 * length and order.
 */
#include "write/TuneCsv.h"

#include <cstdio>

#include "write/TextFormat.h"

namespace lunavel::replay {

std::string tuneCsv(const TuneOutcome& outcome, const std::vector<TuneCapture>& captures, const TuneRule& rule) {
    std::string out = "trial,round";
    for (const TuneDimension& d : outcome.space.dimensions) {
        out += std::string(",") + d.key->name;
    }
    out += ",failedCaptures,stillHeld,meanJitter,changedKeys,start,recommended";
    for (const TuneCapture& capture : captures) {
        // Eight columns per capture, in the order in which the figures are written below. The
        // label and suffix are quoted together as one field.
        for (const char* name : {"results", "insidePercent", "longestAwayHold", "held", "heldPercent", "jitter",
                                 "meanDistance", "meetsRule"}) {
            out += "," + csvField(capture.label + "." + name);
        }
    }
    out += "\n";
    for (std::size_t i = 0; i < outcome.trials.size(); ++i) {
        const Trial& t = outcome.trials[i];
        // Trials are numbered from 1 here, while outcome.recommended counts from 0.
        out += std::to_string(i + 1) + "," + std::to_string(t.round);
        for (std::size_t d = 0; d < t.tuning.size(); ++d) {
            // A trial stores positions in each dimension's value list, not the values themselves.
            out += "," + outcome.space.dimensions[d].values[t.tuning[d]];
        }
        out += "," + std::to_string(t.score.failed) + "," + std::to_string(t.score.stillHeld) + "," +
               figure(t.score.jitter) + "," + std::to_string(t.score.changed) + "," + (i == 0 ? "1" : "0") + "," +
               (i == outcome.recommended ? "1" : "0");
        for (const CaptureFigures& f : t.figures) {
            out += "," + std::to_string(f.results) + "," + figure(f.insidePercent) + "," +
                   std::to_string(f.longestAwayHold) + "," + std::to_string(f.held) + "," + figure(f.heldPercent) +
                   "," + figure(f.jitter) + "," + figure(f.meanDistance) + "," + (satisfies(f, rule) ? "1" : "0");
        }
        out += "\n";
    }
    return out;
}

}  // namespace lunavel::replay
