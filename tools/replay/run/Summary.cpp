#include "run/Summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "read/Numbers.h"

namespace lunavel::replay {

namespace {

double distance(Point2f a, Point2f b) {
    return std::hypot(static_cast<double>(a.x) - static_cast<double>(b.x),
                      static_cast<double>(a.y) - static_cast<double>(b.y));
}

double secondDifference(Point2f a, Point2f b, Point2f c) {
    const double dx = static_cast<double>(a.x) - 2.0 * static_cast<double>(b.x) + static_cast<double>(c.x);
    const double dy = static_cast<double>(a.y) - 2.0 * static_cast<double>(b.y) + static_cast<double>(c.y);
    return std::hypot(dx, dy);
}

bool finite(Point2f p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

bool isHeld(const CallRecord& previous, const CallRecord& current) {
    return previous.run == current.run && previous.output.cropCenter.x == current.output.cropCenter.x &&
           previous.output.cropCenter.y == current.output.cropCenter.y;
}

bool subjectOutsideCentralHalf(const CallRecord& result) {
    const double dx = std::fabs(static_cast<double>(result.output.cropCenter.x - result.resultTracked.x));
    const double dy = std::fabs(static_cast<double>(result.output.cropCenter.y - result.resultTracked.y));
    // A window without size has no central half to leave.
    const bool sized = result.output.cropWindowWidth > 0 && result.output.cropWindowHeight > 0;
    return sized && (dx > 0.25 * result.output.cropWindowWidth || dy > 0.25 * result.output.cropWindowHeight);
}

Summary summarize(const RunResult& run) {
    Summary s;
    s.frames = run.calls.size();
    // The results that count, each with its stretch: a new run of the engine or a result left out starts another.
    std::vector<const CallRecord*> results;
    std::vector<std::size_t> stretchOf;
    std::size_t stretch = 0;
    int lastRun = -1;
    for (const CallRecord& call : run.calls) {
        s.withoutSubject += call.accepted ? 0 : 1;
        if (!call.output.isResultValid) {
            continue;
        }
        ++s.results;
        if (!finite(call.output.cropCenter) || !finite(call.resultTracked)) {
            ++s.nonFinite;
            ++stretch;
            continue;
        }
        if (call.run != lastRun) {
            ++stretch;
            lastRun = call.run;
        }
        results.push_back(&call);
        stretchOf.push_back(stretch);
    }

    double distanceSum = 0.0;
    for (const CallRecord* r : results) {
        const double d = distance(r->output.cropCenter, r->resultTracked);
        distanceSum += d;
        if (d > s.maxDistance || r == results.front()) {
            s.maxDistance = d;
            s.maxDistanceCall = r->resultCall;
        }
    }
    s.meanDistance = results.empty() ? 0.0 : distanceSum / static_cast<double>(results.size());

    std::optional<Point2f> lastResult;
    std::optional<Point2f> beforeGap;
    for (const CallRecord& call : run.calls) {
        if (!call.accepted) {
            beforeGap = lastResult;
            continue;
        }
        if (!call.output.isResultValid) {
            continue;
        }
        const Point2f centre = call.output.cropCenter;
        if (beforeGap && centre.x == beforeGap->x && centre.y == beforeGap->y) {
            const double d = distance(centre, call.resultTracked);
            if (d > s.preGapReturnDistance || s.preGapReturns == 0) {
                s.preGapReturnDistance = d;
                s.preGapReturnCall = call.resultCall;
            }
            ++s.preGapReturns;
            beforeGap.reset();
        }
        lastResult = centre;
    }

    double trackedSum = 0.0;
    double smoothedSum = 0.0;
    for (std::size_t i = 1; i + 1 < results.size(); ++i) {
        const CallRecord& a = *results[i - 1];
        const CallRecord& b = *results[i];
        const CallRecord& c = *results[i + 1];
        if (stretchOf[i - 1] != stretchOf[i] || stretchOf[i] != stretchOf[i + 1]) {
            continue;
        }
        trackedSum += secondDifference(a.resultTracked, b.resultTracked, c.resultTracked);
        smoothedSum += secondDifference(a.output.cropCenter, b.output.cropCenter, c.output.cropCenter);
        ++s.jitterSamples;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    s.trackedJitter = s.jitterSamples > 0 ? trackedSum / static_cast<double>(s.jitterSamples) : nan;
    s.smoothedJitter = s.jitterSamples > 0 ? smoothedSum / static_cast<double>(s.jitterSamples) : nan;
    s.jitterReduction = s.trackedJitter > 0.0 ? (1.0 - s.smoothedJitter / s.trackedJitter) * 100.0 : nan;

    Hold* open = nullptr;
    for (std::size_t i = 1; i < results.size(); ++i) {
        const CallRecord& previous = *results[i - 1];
        const CallRecord& current = *results[i];
        if (stretchOf[i - 1] != stretchOf[i] || !isHeld(previous, current)) {
            open = nullptr;
            continue;
        }
        ++s.held;
        if (open == nullptr) {
            s.holds.push_back(Hold{});
            open = &s.holds.back();
            open->firstCall = current.resultCall;
        }
        open->lastCall = current.resultCall;
        ++open->length;
        const double drift = distance(current.output.cropCenter, current.resultTracked);
        if (drift > open->maxDrift || open->length == 1) {
            open->maxDrift = drift;
            open->maxDriftCall = current.resultCall;
        }
        if (subjectOutsideCentralHalf(current)) {
            open->walkedAway = true;
        }
    }
    s.heldPercent = results.empty() ? 0.0 : 100.0 * static_cast<double>(s.held) / static_cast<double>(results.size());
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
            if (x != logged->centerXText || y != logged->centerYText ||
                call.output.cropWindowWidth != logged->cropWindowWidth ||
                call.output.cropWindowHeight != logged->cropWindowHeight) {
                detail = "replay (" + x + ", " + y + ") " + std::to_string(call.output.cropWindowWidth) + "x" +
                         std::to_string(call.output.cropWindowHeight) + ", log (" + logged->centerXText + ", " +
                         logged->centerYText + ") " + std::to_string(logged->cropWindowWidth) + "x" +
                         std::to_string(logged->cropWindowHeight);
            }
        } else if (mine) {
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
