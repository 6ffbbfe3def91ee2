// What the tuner asks of a tuning: per capture, the subject kept inside the central half of the window and no long
// hold while it is outside; over the still captures, the most held results; then the least jitter.
#ifndef LUNAVEL_REPLAY_TUNE_OBJECTIVE_H
#define LUNAVEL_REPLAY_TUNE_OBJECTIVE_H

#include <cstddef>
#include <string>
#include <vector>

#include "run/Runner.h"
#include "run/Summary.h"

namespace lunavel::replay {

// The rule's thresholds.
struct TuneRule {
    double minInsidePercent = 99.0;
    std::size_t maxAway = 5;  // held results in a row with the subject outside
};

// One capture under one tuning: the figures of its run's summary (run/Summary.h), which judges held and outside.
struct CaptureFigures {
    std::size_t results = 0;
    std::size_t inside = 0;        // results with the subject inside the central half of the crop
    double insidePercent = 100.0;  // of the results with finite centres; 100 without any
    std::size_t held = 0;          // results whose centre equals the result before
    double heldPercent = 0.0;
    std::size_t longestAwayHold = 0;  // held results in a row with the subject outside
    double jitter = 0.0;              // smoothed centre, px/frame^2; 0 without three results in a row
    double meanDistance = 0.0;        // window centre to subject, px
};

CaptureFigures captureFigures(const Summary& summary);
CaptureFigures captureFigures(const RunResult& run);

bool satisfies(const CaptureFigures& figures, const TuneRule& rule);

// A tuning over all captures, in the order it is ranked.
struct Score {
    std::size_t failed = 0;     // captures whose constraints it does not meet
    std::size_t stillHeld = 0;  // held results summed over the still captures
    double jitter = 0.0;        // mean over the captures
    std::size_t changed = 0;    // keys away from the starting tuning
};

// STILL says which captures count for the held results.
Score scoreOf(const std::vector<CaptureFigures>& figures, const std::vector<bool>& still, const TuneRule& rule,
              std::size_t changedKeys);

// A before B: fewer failed captures, then more held still results, then less jitter, then fewer changed keys.
// Equal scores are left to the caller's order.
bool ranksBefore(const Score& a, const Score& b);

// "held 123, jitter 0.0456" and, with failures, "2 captures failing".
std::string describeScore(const Score& score);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_TUNE_OBJECTIVE_H
