#include "Tuner.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "Captures.h"
#include "Cli.h"
#include "TuneCommand.h"
#include "run/TuneSpace.h"
#include "write/TuneCsv.h"
#include "write/TuneReport.h"

namespace lunavel::python {

namespace {

// The folder of the tuning files the search's engines read, removed with the object.
class WorkFolder {
public:
    WorkFolder() {
        char name[] = "/tmp/lunavel-tune-XXXXXX";
        if (mkdtemp(name) == nullptr) {
            throw replay::RunError("cannot create a work folder in /tmp");
        }
        path_ = name;
    }
    ~WorkFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    std::string path() const { return path_ + "/"; }

private:
    std::string path_;
};

}  // namespace

std::vector<std::string> captureLabels(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& path : paths) {
        const std::string stem = std::filesystem::path(path).stem().string();
        std::string label = stem.empty() ? "input" : stem;
        for (int n = 2; std::find(out.begin(), out.end(), label) != out.end(); ++n) {
            label = stem + "-" + std::to_string(n);
        }
        out.push_back(label);
    }
    return out;
}

replay::CaptureFigures captureFiguresUnder(const replay::Stream& stream, const std::string& text, int32_t delay,
                                           std::optional<int32_t> streamType) {
    return replay::captureFigures(runCapture(stream, PyTuning::fromText(text, "a tuning"), delay, streamType));
}

void checkTuneRequest(const TuneRequest& request) {
    replay::Options options;
    options.tune = true;
    options.inputs = request.labels;
    options.tuning = request.basePath;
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
        captures.push_back(replay::TuneCapture{request.streams[i], request.labels[i], request.still[i]});
    }
    replay::TuneSettings settings;
    if (request.maxAway) {
        settings.rule.maxAway = static_cast<std::size_t>(*request.maxAway);
    }
    settings.basePath = request.basePath;
    settings.streamType = request.streamType;
    if (request.budget) {
        settings.budget = static_cast<std::size_t>(*request.budget);
    }
    settings.threads = request.threads ? static_cast<std::size_t>(*request.threads) : 0;
    const replay::TuneSpace space =
        replay::buildTuneSpace(request.delay.value_or(0), request.perAxis, request.basePath);
    const WorkFolder work;
    settings.workFolder = work.path();
    if (request.evaluate) {
        settings.evaluateRound = [&](const std::vector<std::vector<std::size_t>>& tunings) {
            std::vector<std::string> texts;
            for (const std::vector<std::size_t>& tuning : tunings) {
                texts.push_back(replay::tuningFileText(space, tuning, request.basePath));
            }
            std::vector<std::vector<replay::CaptureFigures>> figures = request.evaluate(texts);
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
    const std::string startName = request.basePath.empty() ? "default" : "start";
    answer.summary = replay::tuneReport(outcome, captures, settings.rule, startName);
    answer.table = replay::tuneCsv(outcome, captures, settings.rule);
    answer.xml = replay::tuningFileText(space, outcome.trials[outcome.recommended].tuning, request.basePath);
    answer.tried = outcome.trials.size();
    answer.score = outcome.trials[outcome.recommended].score;
    for (std::size_t c : outcome.unsatisfiable) {
        answer.unsatisfiable.push_back(request.labels[c]);
    }
    return answer;
}

}  // namespace lunavel::python
