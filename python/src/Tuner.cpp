/*
 * Runs a tuning search for Python by translating a request into the replay tool's own types.
 * runTuneRequest checks the options, builds the captures, settings and search space, runs the
 * search and renders its outcome. When the request has an evaluator, each round goes out as tuning
 * file texts and comes back as figures, which captureFiguresUnder can compute for one capture and
 * one text.
 */
#include "Tuner.h"

#include <algorithm>

#include "Options.h"
#include "PyTuning.h"
#include "TuneCommand.h"
#include "run/TuneSpace.h"
#include "write/TuneCsv.h"
#include "write/TuneReport.h"

namespace lunavel::python {

replay::CaptureFigures captureFiguresUnder(const replay::Stream& stream, const std::string& text, int32_t delay,
                                           std::optional<int32_t> streamType) {
    return replay::searchFigures(stream, PyTuning::fromText(text).run(), delay, streamType);
}

void checkTuneRequest(const TuneRequest& request) {
    replay::Options options;
    options.tune = true;
    options.inputs = request.labels;
    options.delay = request.delay;
    options.budget = request.budget;
    options.maxAway = request.maxAway;
    options.perAxis = request.perAxis;
    options.threads = request.threads;
    replay::checkTuneOptions(options);
}

TuneAnswer runTuneRequest(const TuneRequest& request) {
    checkTuneRequest(request);
    std::vector<replay::TuneCapture> captures;
    for (std::size_t i = 0; i < request.streams.size(); ++i) {
        // labels and still are indexed in step with streams, so both need an entry for each
        // stream.
        captures.push_back(replay::TuneCapture{request.streams[i], request.labels[i], request.still[i]});
    }
    replay::TuneSettings settings;
    if (request.maxAway) {
        settings.rule.maxAway = static_cast<std::size_t>(*request.maxAway);
    }
    settings.base = request.base.value_or(replay::RunTuning{});
    settings.streamType = request.streamType;
    if (request.budget) {
        settings.budget = static_cast<std::size_t>(*request.budget);
    }
    settings.threads = request.threads ? static_cast<std::size_t>(*request.threads) : 0;
    // Needs settings.base to be filled in first; an unset delay counts as 0.
    const replay::TuneSpace space = replay::buildTuneSpace(request.delay.value_or(0), request.perAxis, settings.base);
    if (request.evaluate) {
        // The lambda refers to locals of this function, which outlive the runTune call.
        settings.evaluateRound = [&](const std::vector<std::vector<std::size_t>>& tunings) {
            std::vector<std::string> texts;
            for (const std::vector<std::size_t>& tuning : tunings) {
                texts.push_back(replay::tuningOf(space, tuning, settings.base).fileText());
            }
            std::vector<std::vector<replay::CaptureFigures>> figures = request.evaluate(texts);
            // One row per tuning, one entry per capture: 3 tunings over 2 captures need 3 rows of
            // 2. Only the shape is tested, so the evaluator must keep the order.
            if (figures.size() != tunings.size() || std::any_of(figures.begin(), figures.end(), [&](const auto& f) {
                    return f.size() != captures.size();
                })) {
                throw replay::RunError("a round's evaluation did not give the figures of every capture");
            }
            return figures;
        };
    }
    const replay::TuneOutcome outcome = replay::runTune(captures, space, settings);

    TuneAnswer answer;
    const std::string startName = request.base ? "start" : "default";
    answer.summary = replay::tuneReport(outcome, captures, settings.rule, startName);
    answer.table = replay::tuneCsv(outcome, captures, settings.rule);
    // A trial's tuning is a list of indices, which gives the right file only with the space and
    // base the search used.
    answer.xml = replay::tuningOf(space, outcome.trials[outcome.recommended].tuning, settings.base).fileText();
    answer.tried = outcome.trials.size();
    answer.score = outcome.trials[outcome.recommended].score;
    for (std::size_t c : outcome.unsatisfiable) {
        answer.unsatisfiable.push_back(request.labels[c]);
    }
    return answer;
}

}  // namespace lunavel::python
