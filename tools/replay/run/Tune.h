// The tuner's search: the starting tuning, a coarse grid over the tune space, then finer grids around the best
// tunings so far, until no new tuning is near them or the budget is spent. Every tuning runs every capture through
// engines of the library, tasks spread over threads; the tunings tried and the recommendation depend only on the
// captures and the settings, never on the number of threads.
#ifndef LUNAVEL_REPLAY_TUNE_H
#define LUNAVEL_REPLAY_TUNE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "read/Input.h"
#include "run/RunTuning.h"
#include "run/TuneObjective.h"
#include "run/TuneSpace.h"

namespace lunavel::replay {

struct TuneCapture {
    Stream stream;
    std::string label;  // short and unique among the captures
    bool still = true;  // counts for the held results
};

struct TuneSettings {
    TuneRule rule;
    RunTuning base;  // the --tuning file the tunings start from, or the built-in defaults
    std::optional<int32_t> streamType;
    std::size_t budget = 4000;  // tunings tried, the starting one included
    std::size_t threads = 0;    // 0: one per core
    bool progress = false;      // on standard error
    // Evaluates each round elsewhere (a cluster): for every tuning of the round, in order, the figures of every
    // capture under it. Unset: the search's own threads run the captures.
    std::function<std::vector<std::vector<CaptureFigures>>(const std::vector<std::vector<std::size_t>>& tunings)>
        evaluateRound;
};

struct Trial {
    std::vector<std::size_t> tuning;      // a value index per dimension
    std::size_t round = 0;                // 0: the starting tuning and the coarse grid
    std::vector<CaptureFigures> figures;  // per capture
    Score score;
};

struct TuneOutcome {
    TuneSpace space;
    std::vector<Trial> trials;  // in the order tried; the starting tuning first
    std::size_t planned = 0;
    std::size_t recommended = 0;  // index into trials
    // Captures that no tuning tried satisfies, by index.
    std::vector<std::size_t> unsatisfiable;
    // Of the tunings that the objective alone prefers to the recommendation (more held still results, or as many
    // with less jitter) but that fail more captures, the one nearest to it: what a constraint stopped. None when
    // no tuning is preferred.
    std::optional<std::size_t> decider;
};

// Throws RunError when an engine cannot be built.
TuneOutcome runTune(const std::vector<TuneCapture>& captures, const TuneSpace& space, const TuneSettings& settings);

// One tuning over every capture, its engines handed the tuning in memory.
Trial evaluateTuning(const std::vector<TuneCapture>& captures, const TuneSpace& space,
                     const std::vector<std::size_t>& tuning, const TuneSettings& settings);

// One capture under TUNING, as the search runs every capture: engines of DELAYNUM without their frame lines.
CaptureFigures searchFigures(const Stream& stream, const RunTuning& tuning, int32_t delayNum,
                             std::optional<int32_t> streamType);

// A trial of TUNING from the figures of every capture under it.
Trial scoredTrial(const std::vector<TuneCapture>& captures, const TuneSpace& space,
                  const std::vector<std::size_t>& tuning, std::vector<CaptureFigures> figures,
                  const TuneSettings& settings);

// The search's order: by score (ranksBefore), equal scores by their value indices, lower first.
bool trialBefore(const Trial& a, const Trial& b);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_TUNE_H
