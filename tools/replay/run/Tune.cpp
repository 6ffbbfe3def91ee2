/*
 * Searches combinations of value indices for the tuning that trialBefore puts first. runTune sends
 * every batch (the starting tuning, the coarse grid, then boxes around the leaders) through one
 * local function that drops repeats, cuts to the budget and fills slots reserved in
 * outcome.trials. A slot's figures come from searchFigures or from settings.evaluateRound, and
 * scoredTrial turns them into a score either way. Each refinement round reads the trials stored so
 * far, so a batch must be complete before the next is chosen. Because slots are assigned before
 * any task starts, the order in which tasks finish does not affect the result.
 */
#include "run/Tune.h"

#include <android/log.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <set>

#include "run/Progress.h"
#include "run/Runner.h"
#include "run/WorkerPool.h"

namespace lunavel::replay {

namespace {

// Raises liblog's minimum priority for the search, so that the lines engines log when they are built are refused
// before they are formatted (their per-frame lines are skipped altogether: RunConfig::frameLines).
class QuietLog {
public:
    // The setter returns the priority it replaces, which the destructor puts back on every way out
    // of the search, exceptions included.
    QuietLog() : previous_(__android_log_set_minimum_priority(ANDROID_LOG_WARN)) {}
    ~QuietLog() { __android_log_set_minimum_priority(previous_); }
    // A copy would put the old priority back when it died, while the search was still running.
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    int previous_;
};

// The last tie-breaker in ranksBefore: between otherwise equal scores, the tuning that leaves more
// keys at their starting value wins. TUNING needs an index for each dimension.
std::size_t changedKeys(const TuneSpace& space, const std::vector<std::size_t>& tuning) {
    std::size_t changed = 0;
    for (std::size_t d = 0; d < space.dimensions.size(); ++d) {
        changed += tuning[d] != space.dimensions[d].startIndex ? 1 : 0;
    }
    return changed;
}

// Index steps per dimension for the coarse grid: a power of two that leaves about four values.
std::vector<std::size_t> coarseStrides(const TuneSpace& space) {
    std::vector<std::size_t> strides;
    for (const TuneDimension& d : space.dimensions) {
        std::size_t stride = 1;
        // With 16 values the quotient 15 / stride goes 15, 7, 3, so the stride ends at 4 and gives
        // indices 0, 4, 8 and 12. The size test keeps the unsigned subtraction from wrapping on an
        // empty list.
        while (d.values.size() > 1 && (d.values.size() - 1) / stride > 3) {
            stride *= 2;
        }
        strides.push_back(stride);
    }
    return strides;
}

// Every combination of per-dimension index choices, the last dimension varying fastest.
void addProduct(const std::vector<std::vector<std::size_t>>& choices, std::vector<std::vector<std::size_t>>& out) {
    std::vector<std::size_t> at(choices.size(), 0);
    // A dimension without choices makes the product empty, and the loop below would read its first
    // element. With no dimensions at all, the loop adds one empty tuning.
    if (std::any_of(choices.begin(), choices.end(), [](const auto& c) { return c.empty(); })) {
        return;
    }
    while (true) {
        std::vector<std::size_t> tuning(choices.size());
        for (std::size_t d = 0; d < choices.size(); ++d) {
            tuning[d] = choices[d][at[d]];
        }
        out.push_back(tuning);
        std::size_t d = choices.size();
        // Counts like an odometer. With sizes 2 and 3, {0, 2} wraps its last digit to 0 and
        // carries to {1, 0}; d reaches 0 only when every digit has wrapped, which ends the
        // product.
        while (d > 0 && ++at[d - 1] == choices[d - 1].size()) {
            at[--d] = 0;
        }
        if (d == 0) {
            return;
        }
    }
}

std::vector<std::vector<std::size_t>> coarseGrid(const TuneSpace& space, const std::vector<std::size_t>& strides) {
    std::vector<std::vector<std::size_t>> choices;
    for (std::size_t d = 0; d < space.dimensions.size(); ++d) {
        const std::size_t n = space.dimensions[d].values.size();
        // The start and the last value join the strided ones, since a stride can step over both:
        // 16 values at stride 4 stop at index 12, not 15. The set removes repeats and keeps the
        // indices ascending. n must be at least 1, which dimensionOf ensures by putting the
        // starting value in its list.
        std::set<std::size_t> indices{space.dimensions[d].startIndex, n - 1};
        for (std::size_t i = 0; i < n; i += strides[d]) {
            indices.insert(i);
        }
        choices.emplace_back(indices.begin(), indices.end());
    }
    std::vector<std::vector<std::size_t>> grid;
    addProduct(choices, grid);
    // Visited with a step near the golden section and prime to the size, so that a budget that cuts the grid short
    // still leaves points spread over all of it rather than its first corner.
    const std::size_t n = grid.size();
    // For 10 points the step starts at 6, shares the factor 2 with 10 and moves on to 7, giving
    // the visits 0, 7, 4, 1, 8, 5, 2, 9, 6, 3. The lower bound of 1 serves a grid of one point,
    // where the product truncates to 0.
    std::size_t step = std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(n) * 0.6180339887));
    while (std::gcd(step, n) != 1) {
        ++step;
    }
    std::vector<std::vector<std::size_t>> spread;
    // Since step and n have no common factor, n steps reach each grid point exactly once.
    for (std::size_t i = 0, at = 0; i < n; ++i, at = (at + step) % n) {
        spread.push_back(grid[at]);
    }
    return spread;
}

// The box of one stride either side of CENTRE, clipped to the grid.
std::vector<std::vector<std::size_t>> around(const TuneSpace& space, const std::vector<std::size_t>& centre,
                                             const std::vector<std::size_t>& strides) {
    std::vector<std::vector<std::size_t>> choices;
    for (std::size_t d = 0; d < centre.size(); ++d) {
        std::vector<std::size_t> c;
        // Compared before subtracting, because the indices are unsigned and would wrap below 0.
        // Centre 1 at stride 2 in a list of 16 gives only 1 and 3.
        if (centre[d] >= strides[d]) {
            c.push_back(centre[d] - strides[d]);
        }
        c.push_back(centre[d]);
        if (centre[d] + strides[d] < space.dimensions[d].values.size()) {
            c.push_back(centre[d] + strides[d]);
        }
        choices.push_back(c);
    }
    std::vector<std::vector<std::size_t>> box;
    addProduct(choices, box);
    return box;
}

}  // namespace

CaptureFigures searchFigures(const Stream& stream, const RunTuning& tuning, int32_t delayNum,
                             std::optional<int32_t> streamType) {
    RunConfig config;
    config.tuning = tuning;
    config.delay = delayNum;
    config.streamType = streamType;
    config.frameLines = false;
    return captureFigures(runForFigures(stream, config, false).summary);
}

// Figures are gathered in the order of the captures, which scoredTrial needs to pair them with the
// still flags and runTune to find captures that no trial satisfies. Pool tasks call this, so it
// writes only to its own locals.
Trial evaluateTuning(const std::vector<TuneCapture>& captures, const TuneSpace& space,
                     const std::vector<std::size_t>& tuning, const TuneSettings& settings) {
    const RunTuning run = tuningOf(space, tuning, settings.base);
    std::vector<CaptureFigures> figures;
    for (const TuneCapture& capture : captures) {
        figures.push_back(searchFigures(capture.stream, run, space.delayNum, settings.streamType));
    }
    return scoredTrial(captures, space, tuning, std::move(figures), settings);
}

// FIGURES must hold one entry per capture, in the captures' order. The round stays 0 here; runTune
// sets it afterwards.
Trial scoredTrial(const std::vector<TuneCapture>& captures, const TuneSpace& space,
                  const std::vector<std::size_t>& tuning, std::vector<CaptureFigures> figures,
                  const TuneSettings& settings) {
    Trial trial;
    trial.tuning = tuning;
    trial.figures = std::move(figures);
    std::vector<bool> still;
    for (const TuneCapture& capture : captures) {
        still.push_back(capture.still);
    }
    trial.score = scoreOf(trial.figures, still, settings.rule, changedKeys(space, tuning));
    return trial;
}

// Tunings within one search are distinct, so comparing indices last leaves no two trials tied, and
// both the choice of centres and the recommendation have a single answer.
bool trialBefore(const Trial& a, const Trial& b) {
    if (ranksBefore(a.score, b.score)) {
        return true;
    }
    if (ranksBefore(b.score, a.score)) {
        return false;
    }
    return a.tuning < b.tuning;
}

TuneOutcome runTune(const std::vector<TuneCapture>& captures, const TuneSpace& space, const TuneSettings& settings) {
    const QuietLog quiet;
    TuneOutcome outcome;
    outcome.space = space;
    // A budget of 0 becomes 1, so the starting tuning is run and trials[0] exists when the best is
    // picked below.
    const std::size_t budget = std::max<std::size_t>(settings.budget, 1);
    Progress progress("tune", "tunings", 0, settings.progress);
    std::optional<Trial> bestSoFar;  // for the progress line
    std::set<std::vector<std::size_t>> tried;

    // Runs the batch, in its order, after the trials so far; cut to what the budget leaves.
    auto run = [&](std::vector<std::vector<std::size_t>> batch, std::size_t round) {
        std::vector<std::vector<std::size_t>> fresh;
        for (std::vector<std::size_t>& tuning : batch) {
            // The budget is tested first so that a tuning cut off by it is not marked as tried.
            // The insert copies the tuning, so it has to come before the move.
            if (outcome.trials.size() + fresh.size() < budget && tried.insert(tuning).second) {
                fresh.push_back(std::move(tuning));
            }
        }
        const std::size_t first = outcome.trials.size();
        outcome.planned = first + fresh.size();
        // Grown once, before the tasks start: each task then writes its own element, and no
        // reallocation moves the trials under another task.
        outcome.trials.resize(outcome.planned);
        progress.setTotal(static_cast<int64_t>(outcome.planned));
        PoolWork work;
        work.tasks = fresh.size();
        work.threads = settings.threads;
        std::vector<std::vector<CaptureFigures>> evaluated;
        // The whole batch is evaluated in this one call, which leaves the pool only the scoring,
        // so one thread is enough. The answer needs an entry for each tuning in the same order;
        // at() below throws if it is shorter.
        if (settings.evaluateRound) {
            evaluated = settings.evaluateRound(fresh);
            work.threads = 1;
        }
        // The task refers to fresh and evaluated, which are locals of this call, so runPool must
        // have finished every task when it returns.
        work.run = [&](uint64_t i) {
            const std::vector<std::size_t>& tuning = fresh[static_cast<std::size_t>(i)];
            Trial trial = settings.evaluateRound ? scoredTrial(captures, space, tuning,
                                                               evaluated.at(static_cast<std::size_t>(i)), settings)
                                                 : evaluateTuning(captures, space, tuning, settings);
            trial.round = round;
            outcome.trials[first + static_cast<std::size_t>(i)] = std::move(trial);
        };
        if (settings.progress) {
            // bestSoFar and the progress line are updated without a lock, so this relies on
            // runPool delivering one task at a time, after the task has stored its trial. The
            // count first + i + 1 also assumes delivery in index order.
            work.deliver = [&](uint64_t i) {
                const Trial& trial = outcome.trials[first + static_cast<std::size_t>(i)];
                if (!bestSoFar || trialBefore(trial, *bestSoFar)) {
                    bestSoFar = trial;
                }
                progress.update(static_cast<int64_t>(first + i + 1),
                                "budget " + std::to_string(budget) +
                                    ", best so far: " + describeScore(bestSoFar->score));
            };
        }
        runPool(work);
        // 0 means that the batch held nothing untried or that the budget was used up; the
        // refinement loop stops on it once the strides are single.
        return fresh.size();
    };

    run({space.startTuning()}, 0);
    std::vector<std::size_t> strides = coarseStrides(space);
    run(coarseGrid(space, strides), 0);

    // Around the few best so far, at half the last step, until the steps are single and nothing new is near.
    const std::size_t kCentres = 3;
    // Strides of 4 and 2 become 2 and 1 in round 1, then 1 and 1 in round 2, and stay there while
    // new trials move the centres. A round without new tunings ends the search only at single
    // strides, as a smaller stride may still reach untried neighbours.
    for (std::size_t round = 1; outcome.trials.size() < budget; ++round) {
        bool finest = true;
        for (std::size_t& stride : strides) {
            stride = std::max<std::size_t>(1, stride / 2);
            finest = finest && stride == 1;
        }
        std::vector<std::size_t> order(outcome.trials.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        const std::size_t centres = std::min(kCentres, order.size());
        // Only indices are sorted, so outcome.trials keeps the order in which the tunings were
        // tried.
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(centres), order.end(),
                          [&](std::size_t a, std::size_t b) {
                              return trialBefore(outcome.trials[a], outcome.trials[b]);
                          });
        std::vector<std::vector<std::size_t>> batch;
        // The best centre's box goes first, so a budget that runs out mid-batch is spent nearest
        // the leader. Overlapping boxes repeat tunings, which run drops.
        for (std::size_t c = 0; c < centres; ++c) {
            std::vector<std::vector<std::size_t>> box = around(space, outcome.trials[order[c]].tuning, strides);
            batch.insert(batch.end(), box.begin(), box.end());
        }
        if (run(batch, round) == 0 && finest) {
            break;
        }
    }

    progress.finish();

    std::size_t best = 0;
    for (std::size_t i = 1; i < outcome.trials.size(); ++i) {
        if (trialBefore(outcome.trials[i], outcome.trials[best])) {
            best = i;
        }
    }
    outcome.recommended = best;
    // A capture is listed only if it fails under every trial, not merely under the recommended
    // one.
    for (std::size_t c = 0; c < captures.size(); ++c) {
        const bool someone = std::any_of(outcome.trials.begin(), outcome.trials.end(),
                                         [&](const Trial& t) { return satisfies(t.figures[c], settings.rule); });
        if (!someone) {
            outcome.unsatisfiable.push_back(c);
        }
    }
    const Score& chosen = outcome.trials[best].score;
    for (std::size_t i = 0; i < outcome.trials.size(); ++i) {
        Score s = outcome.trials[i].score;
        if (s.failed <= chosen.failed) {
            continue;
        }
        // With failed and changed made equal to the recommendation's, ranksBefore can only decide
        // on held still results and jitter, and an exact tie does not count as preferred.
        s.failed = chosen.failed;  // judged as if its constraints held
        s.changed = chosen.changed;
        if (!ranksBefore(s, chosen)) {
            continue;
        }
        if (!outcome.decider) {
            outcome.decider = i;
            continue;
        }
        Score other = outcome.trials[*outcome.decider].score;
        other.failed = chosen.failed;
        other.changed = chosen.changed;
        // Keeps the candidate that ranks last, the one closest to the recommendation. If that
        // holds 100, a failing trial with 140 gives way to one with 110, however many captures
        // each fails; on a tie the earlier trial stays.
        if (ranksBefore(other, s)) {
            outcome.decider = i;
        }
    }
    return outcome;
}

}  // namespace lunavel::replay
