// Figures of one run: how still the window was, how closely it followed, where it held.
#ifndef LUNAVEL_REPLAY_SUMMARY_H
#define LUNAVEL_REPLAY_SUMMARY_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "run/Runner.h"

namespace lunavel::replay {

// Results in a row whose window centre did not move from the result before.
struct Hold {
    std::size_t firstCall = 0;  // calls that appended the first and the last held frame
    std::size_t lastCall = 0;
    std::size_t length = 0;  // held results
    double maxDrift = 0.0;   // largest distance of the subject from the held window, px
    std::size_t maxDriftCall = 0;
    // The subject left the central half of the crop (off by more than a quarter
    // of the crop's width or height) while the window held. Never for a crop whose size is not positive.
    bool walkedAway = false;
};

struct Summary {
    std::size_t frames = 0;
    std::size_t results = 0;
    // Results whose returned or tracked centre is not finite: counted here, left out of every figure below,
    // and a break between runs of consecutive results.
    std::size_t nonFinite = 0;
    std::size_t withoutSubject = 0;
    std::size_t held = 0;
    double heldPercent = 0.0;  // of the results with finite centres
    // Mean absolute second difference of the centre, px/frame^2, over the same
    // triplets of consecutive results for both; NaN without a triplet.
    double trackedJitter = 0.0;
    double smoothedJitter = 0.0;
    double jitterReduction = 0.0;  // percent; NaN when the tracked centre has no jitter
    std::size_t jitterSamples = 0;
    // Distance between the window centre and the tracked centre of the same frame, px.
    double meanDistance = 0.0;
    double maxDistance = 0.0;
    std::size_t maxDistanceCall = 0;
    // Results after a frame without subject that are exactly the last result before it: the window went back
    // to where the subject was before the gap. Counted once per gap.
    std::size_t preGapReturns = 0;
    double preGapReturnDistance = 0.0;  // the largest distance to the subject at such a return, px
    std::size_t preGapReturnCall = 0;
    // Results with the subject inside the central half of the crop (subjectOutsideCentralHalf), and the most
    // held results in a row with it outside.
    std::size_t subjectInside = 0;
    std::size_t longestAwayHold = 0;
    std::vector<Hold> holds;
    std::size_t longestHold = 0;            // index into holds when there is one
    std::optional<std::size_t> worstDrift;  // the hold with the largest drift
};

Summary summarize(const RunResult& run);

// The same, built one call at a time in the order of the calls, without keeping them.
class SummaryBuilder : public CallSink {
public:
    // Without TRACKEDJITTER the tracked centre's jitter and the reduction stay NaN (the tuner needs neither).
    explicit SummaryBuilder(bool trackedJitter = true) : trackedJitter_(trackedJitter) {}
    void add(const CallRecord& call);
    void take(const CallRecord& call) override { add(call); }
    Summary finish() const;

private:
    bool trackedJitter_;
    Summary s_;
    // The finite results counted so far, and the last two of them with the stretch of each, result n in slot
    // n % 2.
    std::size_t counted_ = 0;
    CallRecord last_[2];
    std::size_t lastStretch_[2] = {0, 0};
    std::size_t stretch_ = 0;
    int lastRun_ = -1;
    double distanceSum_ = 0.0;
    double trackedSum_ = 0.0;
    double smoothedSum_ = 0.0;
    bool holdOpen_ = false;
    std::size_t awayRun_ = 0;  // held results in a row with the subject outside, in the open hold
    // The last result (finite or not), and the one before the latest frame without subject.
    std::optional<Point2f> lastResult_;
    std::optional<Point2f> beforeGap_;
};

// A run made for its figures alone (sweeps, the tuner): the engines it built and its summary, its calls passed to
// the summary as they are made.
struct RunFigures {
    std::vector<EngineRecord> engines;
    Summary summary;
};
RunFigures runForFigures(const Stream& stream, const RunConfig& config, bool trackedJitter = true);

// A result is held when its window centre equals that of the result before it in the same run.
bool isHeld(const CallRecord& previous, const CallRecord& current);
// The subject is outside the central half of a result's crop: farther than a quarter of the crop's width or
// height from the window centre. Never for a crop whose width or height is not positive.
bool subjectOutsideCentralHalf(const CallRecord& result);

// Frame by frame against the "Final Output" lines of a log, at their six decimals.
struct Comparison {
    std::size_t compared = 0;  // calls with a result in the log or in the replay
    std::size_t differing = 0;
    double largest = 0.0;  // px, over the centre and the size of calls with both results
    std::size_t largestCall = 0;
    std::optional<std::size_t> firstDiffering;
    std::string firstDetail;
};

Comparison compareWithLog(const RunResult& run);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_SUMMARY_H
