/*
 * Turns the call records of a run into figures, and sets a run's results against those in its log.
 * Records go to SummaryBuilder::add one at a time in call order, since gaps, stretches, jitter and
 * holds depend on what came just before; add keeps counts, sums and the last two finite results.
 * finish divides the sums into means and picks the longest and the worst hold. runForFigures feeds
 * the builder while the stream runs, summarize from kept calls, so both share the same arithmetic.
 * compareWithLog stands apart and walks the kept calls on its own.
 */
#include "run/Summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "read/Numbers.h"

namespace lunavel::replay {

namespace {

// hypot, exactly: with one side 0 it is the other's magnitude, which is often the case here (a window held still,
// a subject straight across) and costs far less.
double length(double dx, double dy) {
    if (dx == 0.0) {
        return std::fabs(dy);
    }
    if (dy == 0.0) {
        return std::fabs(dx);
    }
    return std::hypot(dx, dy);
}

double distance(Point2f a, Point2f b) {
    return length(static_cast<double>(a.x) - static_cast<double>(b.x),
                  static_cast<double>(a.y) - static_cast<double>(b.y));
}

// Zero for steady motion, so what it measures is change of speed: x at 10, 12, 14 gives 0, while
// 10, 12, 20 gives 10 - 24 + 20 = 6.
double secondDifference(Point2f a, Point2f b, Point2f c) {
    const double dx = static_cast<double>(a.x) - 2.0 * static_cast<double>(b.x) + static_cast<double>(c.x);
    const double dy = static_cast<double>(a.y) - 2.0 * static_cast<double>(b.y) + static_cast<double>(c.y);
    return length(dx, dy);
}

bool finite(Point2f p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

// The floats are compared exactly, without a tolerance: the smallest movement ends a hold, and a
// NaN centre never equals anything, itself included.
bool isHeld(const CallRecord& previous, const CallRecord& current) {
    return previous.run == current.run && previous.output.cropCenter.x == current.output.cropCenter.x &&
           previous.output.cropCenter.y == current.output.cropCenter.y;
}

bool subjectOutsideCentralHalf(const CallRecord& result) {
    const double dx = std::fabs(static_cast<double>(result.output.cropCenter.x - result.resultTracked.x));
    const double dy = std::fabs(static_cast<double>(result.output.cropCenter.y - result.resultTracked.y));
    // A window without size has no central half to leave.
    const bool sized = result.output.cropWindowWidth > 0 && result.output.cropWindowHeight > 0;
    // The limit itself still counts as inside: in a crop 1920 wide an offset of 480 stays in,
    // 480.5 is out. Either axis alone is enough.
    return sized && (dx > 0.25 * result.output.cropWindowWidth || dy > 0.25 * result.output.cropWindowHeight);
}

void SummaryBuilder::add(const CallRecord& call) {
    ++s_.frames;
    s_.withoutSubject += call.accepted ? 0 : 1;
    // A refused frame touches only the counts and the gap's reference point. Several in a row
    // store the same centre again, as no result comes between them; before the first result there
    // is nothing to store and beforeGap_ stays empty.
    if (!call.accepted) {
        beforeGap_ = lastResult_;
        return;
    }
    // An accepted frame without a result leaves the stretch and the open hold as they are, so the
    // results on either side of it still count as consecutive.
    if (!call.output.isResultValid) {
        return;
    }
    ++s_.results;

    // Back to where the window was before a gap: every result counts here, finite or not.
    const Point2f centre = call.output.cropCenter;
    // beforeGap_ stays set until a result matches it, so the match need not be the first result
    // after the gap. The reset below makes later results at the same spot count no further.
    if (beforeGap_ && centre.x == beforeGap_->x && centre.y == beforeGap_->y) {
        const double d = distance(centre, call.resultTracked);
        // The test for the first return lets it set the call even at distance 0, which the
        // comparison alone would pass over.
        if (d > s_.preGapReturnDistance || s_.preGapReturns == 0) {
            s_.preGapReturnDistance = d;
            s_.preGapReturnCall = call.resultCall;
        }
        ++s_.preGapReturns;
        beforeGap_.reset();
    }
    lastResult_ = centre;

    // The results that count, each with its stretch: a new run of the engine or a result left out starts another.
    if (!finite(call.output.cropCenter) || !finite(call.resultTracked)) {
        // Moving to a new stretch keeps the results before and after this one from being taken as
        // neighbours in a jitter triplet or a hold.
        ++s_.nonFinite;
        ++stretch_;
        return;
    }
    // lastRun_ starts at -1, so a first finite result in run 0 opens stretch 1. Stretches are
    // compared only for equality, so skipped numbers do no harm.
    if (call.run != lastRun_) {
        ++stretch_;
        lastRun_ = call.run;
    }

    const double d = distance(call.output.cropCenter, call.resultTracked);
    distanceSum_ += d;
    if (d > s_.maxDistance || counted_ == 0) {
        s_.maxDistance = d;
        s_.maxDistanceCall = call.resultCall;
    }
    const bool outside = subjectOutsideCentralHalf(call);
    s_.subjectInside += outside ? 0 : 1;

    // With counted_ at 5 the slot is 1: it still holds result 3, the one before the previous, and
    // slot 0 holds result 4. The new result replaces the older one at the end of this method.
    const std::size_t slot = counted_ % 2;
    const CallRecord& previous = last_[1 - slot];
    const CallRecord& beforePrevious = last_[slot];
    const bool previousInStretch = counted_ >= 1 && lastStretch_[1 - slot] == stretch_;
    // All three results must share a stretch, so a stretch of 10 results yields 8 samples. The
    // count check keeps the unfilled slots out of the first two rounds.
    if (counted_ >= 2 && previousInStretch && lastStretch_[slot] == stretch_) {
        if (trackedJitter_) {
            trackedSum_ += secondDifference(beforePrevious.resultTracked, previous.resultTracked, call.resultTracked);
        }
        smoothedSum_ +=
            secondDifference(beforePrevious.output.cropCenter, previous.output.cropCenter, call.output.cropCenter);
        ++s_.jitterSamples;
    }

    // The first result at a spot is not held, only those that repeat it: a window at one centre
    // for 5 results makes a hold of length 4.
    const bool held = previousInStretch && isHeld(previous, call);
    if (!held) {
        holdOpen_ = false;
        awayRun_ = 0;
    } else {
        ++s_.held;
        if (!holdOpen_) {
            s_.holds.push_back(Hold{});
            s_.holds.back().firstCall = call.resultCall;
            holdOpen_ = true;
        }
        Hold& open = s_.holds.back();
        open.lastCall = call.resultCall;
        ++open.length;
        // The length was raised just above, so 1 means the hold's first result, which sets the
        // drift call even when the drift is 0.
        if (d > open.maxDrift || open.length == 1) {
            open.maxDrift = d;
            open.maxDriftCall = call.resultCall;
        }
        // walkedAway stays true once set, while awayRun_ starts over when the subject is back
        // inside: outside, outside, inside, outside leaves a longest run of 2.
        open.walkedAway = open.walkedAway || outside;
        awayRun_ = outside ? awayRun_ + 1 : 0;
        s_.longestAwayHold = std::max(s_.longestAwayHold, awayRun_);
    }

    // previous and beforePrevious refer into last_, so this copy has to come after their last use.
    last_[slot] = call;
    lastStretch_[slot] = stretch_;
    ++counted_;
}

Summary SummaryBuilder::finish() const {
    // Works on a copy and leaves the sums alone, so calls can still be added afterwards.
    Summary s = s_;
    s.meanDistance = counted_ == 0 ? 0.0 : distanceSum_ / static_cast<double>(counted_);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    s.trackedJitter = s.jitterSamples > 0 && trackedJitter_ ? trackedSum_ / static_cast<double>(s.jitterSamples) : nan;
    s.smoothedJitter = s.jitterSamples > 0 ? smoothedSum_ / static_cast<double>(s.jitterSamples) : nan;
    // The comparison is false for both 0 and NaN, which covers a still subject, no triplets and
    // jitter switched off. Tracked 4 and smoothed 1 give 75; smoothed 6 gives -50, a window less
    // steady than the subject.
    s.jitterReduction = s.trackedJitter > 0.0 ? (1.0 - s.smoothedJitter / s.trackedJitter) * 100.0 : nan;
    s.heldPercent = counted_ == 0 ? 0.0 : 100.0 * static_cast<double>(s.held) / static_cast<double>(counted_);
    // Strict comparisons let the earliest hold win a tie. worstDrift stays empty without holds,
    // whereas longestHold is then 0 and names no hold.
    for (std::size_t h = 0; h < s.holds.size(); ++h) {
        if (s.holds[h].length > s.holds[s.longestHold].length) {
            s.longestHold = h;
        }
        if (!s.worstDrift || s.holds[h].maxDrift > s.holds[*s.worstDrift].maxDrift) {
            s.worstDrift = h;
        }
    }
    return s;
}

RunFigures runForFigures(const Stream& stream, const RunConfig& config, bool trackedJitter) {
    SummaryBuilder builder(trackedJitter);
    RunFigures figures;
    figures.engines = runStreamInto(stream, config, builder);
    figures.summary = builder.finish();
    return figures;
}

Summary summarize(const RunResult& run) {
    SummaryBuilder builder;
    for (const CallRecord& call : run.calls) {
        builder.add(call);
    }
    return builder.finish();
}

Comparison compareWithLog(const RunResult& run) {
    Comparison c;
    for (std::size_t i = 0; i < run.calls.size(); ++i) {
        const CallRecord& call = run.calls[i];
        const bool mine = call.output.isResultValid;
        const LoggedResult* logged = call.logged;
        if (!mine && logged == nullptr) {
            continue;
        }
        ++c.compared;
        std::string detail;
        if (mine && logged != nullptr) {
            // The replay's centre is put into the log's text form and read back, so the difference
            // is taken between values of equal precision and digits the log dropped do not count.
            const std::string x = sixDecimals(static_cast<double>(call.output.cropCenter.x));
            const std::string y = sixDecimals(static_cast<double>(call.output.cropCenter.y));
            double xv = 0.0;
            double yv = 0.0;
            readDouble(x, xv);
            readDouble(y, yv);
            const double worst =
                std::max({std::fabs(xv - logged->centerX), std::fabs(yv - logged->centerY),
                          std::fabs(static_cast<double>(call.output.cropWindowWidth) - logged->cropWindowWidth),
                          std::fabs(static_cast<double>(call.output.cropWindowHeight) - logged->cropWindowHeight)});
            if (worst > c.largest || (std::isnan(worst) && !std::isnan(c.largest))) {
                c.largest = worst;
                c.largestCall = i;
            }
            // The verdict rests on the texts and the integer sizes, not on the difference computed
            // above, which only feeds the largest one.
            if (x != logged->centerXText || y != logged->centerYText ||
                call.output.cropWindowWidth != logged->cropWindowWidth ||
                call.output.cropWindowHeight != logged->cropWindowHeight) {
                detail = "replay (" + x + ", " + y + ") " + std::to_string(call.output.cropWindowWidth) + "x" +
                         std::to_string(call.output.cropWindowHeight) + ", log (" + logged->centerXText + ", " +
                         logged->centerYText + ") " + std::to_string(logged->cropWindowWidth) + "x" +
                         std::to_string(logged->cropWindowHeight);
            }
        } else if (mine) {
            // A result on one side only counts as differing but has no difference in pixels, so
            // largest is left alone.
            detail = "the replay has a result, the log none";
        } else {
            detail = "the log has a result, the replay none";
        }
        if (!detail.empty()) {
            ++c.differing;
            if (!c.firstDiffering) {
                c.firstDiffering = i;
                c.firstDetail = detail;
            }
        }
    }
    return c;
}

}  // namespace lunavel::replay
