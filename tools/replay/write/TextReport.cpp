/*
 * Puts the figures of a finished replay into one block of text, from the input and engine down to
 * the optional comparison with the log. It computes no statistics itself: the summary and the
 * comparison carry counts, distances and positions in run.calls, and the report turns those
 * positions into frame numbers. Sections whose figures would have no data behind them are left out
 * or say so.
 */
#include "write/TextReport.h"

#include <cmath>
#include <cstdio>

#include "write/TextFormat.h"
#include "write/TuningShown.h"

namespace lunavel::replay {

std::string formatReport(const Stream& stream, const RunResult& run, const Summary& s,
                         const std::optional<Comparison>& comparison) {
    std::string out;
    // Pads the label to 26 characters so that the values line up. The value is joined as a string
    // and is therefore not limited by the buffer.
    auto line = [&out](const std::string& label, const std::string& value) {
        char head[40];
        std::snprintf(head, sizeof head, "%-26s", label.c_str());
        out += head + value + "\n";
    };
    // The summary stores positions in run.calls, which need not equal the frame numbers shown to
    // the user.
    auto frameOf = [&run](std::size_t call) { return std::to_string(run.calls[call].frameIndex); };
    auto px = [](double v) { return printed("%.2f", v) + " px"; };

    out += "input: " + stream.name + " (" + stream.format + ")\n";
    if (!run.engines.empty()) {
        // Settings come from the first engine only; when the log started more, their number is
        // added at the end of the line. optInKeysOn brings its own leading comma, so it follows
        // the coordinate directly.
        const EngineRecord& e = run.engines.front();
        out += "engine: delayNum " + std::to_string(e.algoInfo.delayNum) + ", streamType " +
               std::to_string(e.algoInfo.streamType) + ", buffer " + std::to_string(e.bufferLen) + " frames, sigma " +
               printed("%g", e.tuning.sigma) + " frames, staticThres " +
               printed("%g", static_cast<double>(e.tuning.staticThres)) + " px, coordinate " +
               std::to_string(e.tuning.outputCoordType) + optInKeysOn(e.tuning);
        if (run.engines.size() > 1) {
            out += " (" + std::to_string(run.engines.size()) + " engines, as the log started them)";
        }
        out += "\n";
    }
    line("frames", std::to_string(s.frames));
    line("results", std::to_string(s.results));
    line("frames without subject", std::to_string(s.withoutSubject));
    if (s.nonFinite > 0) {
        line("results not finite",
             std::to_string(s.nonFinite) + " (a centre that is not a finite number; left out of the figures below)");
    }
    line("held frames", std::to_string(s.held) + " (" + printed("%.1f", s.heldPercent) + " % of the results)");
    if (s.jitterSamples > 0) {
        line("jitter, tracked", printed("%.3f", s.trackedJitter) + " px/frame^2");
        line("jitter, smoothed", printed("%.3f", s.smoothedJitter) + " px/frame^2");
        // The reduction can be NaN even when there are samples, so it is tested before formatting.
        line("jitter reduction",
             std::isnan(s.jitterReduction) ? std::string("n/a") : printed("%.1f", s.jitterReduction) + " %");
    } else {
        line("jitter", "n/a (fewer than three results in a row)");
    }
    // True only when at least one result is finite; otherwise there is no distance to show and no
    // call that maxDistanceCall could name.
    if (s.results > s.nonFinite) {
        line("window to subject, mean", px(s.meanDistance));
        line("window to subject, max", px(s.maxDistance) + " at frame " + frameOf(s.maxDistanceCall));
    }
    if (s.withoutSubject > 0) {
        std::string text = std::to_string(s.preGapReturns) + " times";
        // The distance and the frame belong to a return that took place, so they are shown only if
        // one did.
        if (s.preGapReturns > 0) {
            text +=
                ", subject up to " + px(s.preGapReturnDistance) + " away (frame " + frameOf(s.preGapReturnCall) + ")";
        }
        line("back to a pre-gap window", text);
    }
    if (s.holds.empty()) {
        line("longest hold", "0 frames");
    } else {
        const Hold& h = s.holds[s.longestHold];
        line("longest hold",
             std::to_string(h.length) + " frames (frames " + frameOf(h.firstCall) + " to " + frameOf(h.lastCall) + ")");
        // The hold with the largest drift may be a different one from the longest hold printed
        // just above.
        const Hold& w = s.holds[*s.worstDrift];
        line("subject away while held", px(w.maxDrift) + " at frame " + frameOf(w.maxDriftCall));
    }
    // Each hold whose subject walked away gets its own warning, not just the longest or the worst
    // one.
    for (const Hold& h : s.holds) {
        if (h.walkedAway) {
            out += "WARNING: the window stayed held for " + std::to_string(h.length) + " frames (frames " +
                   frameOf(h.firstCall) + " to " + frameOf(h.lastCall) + ") while its subject moved up to " +
                   px(h.maxDrift) + " away from it (frame " + frameOf(h.maxDriftCall) +
                   "), out of the central half of the crop\n";
        }
    }
    if (comparison) {
        const Comparison& c = *comparison;
        std::string text = std::to_string(c.compared) + " results compared at six decimals, ";
        // firstDiffering and the largest difference are read only when something differs. The
        // source line is added so that the entry can be found in the log.
        if (c.differing == 0) {
            text += "all identical";
        } else {
            text += std::to_string(c.differing) + " differ; largest difference " + printed("%.6f", c.largest) +
                    " px at frame " + frameOf(c.largestCall) + "; first differing frame " + frameOf(*c.firstDiffering) +
                    " (line " + std::to_string(run.calls[*c.firstDiffering].sourceLine) + "): " + c.firstDetail;
        }
        line("against the log", text);
    }
    return out;
}

}  // namespace lunavel::replay
