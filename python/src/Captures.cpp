/*
 * Turns a capture into figures and output files: a path is read into a stream, the stream runs
 * through an engine under a tuning, and the run is summarised into named doubles. The corpus task
 * chains these steps for one or two tunings over a single reading, then writes its files. None of
 * it may create Python objects, as the bindings call it with the interpreter lock released.
 */
#include "Captures.h"

#include <filesystem>

#include "Options.h"
#include "VideoCommand.h"
#include "read/VideoTracking.h"
#include "run/Summary.h"
#include "run/TuneObjective.h"
#include "video/Loader.h"
#include "write/OutputFile.h"
#include "write/Report.h"
#include "write/ResultsCsv.h"
#include "write/SvgPlot.h"
#include "write/TrajectoryCsv.h"

namespace lunavel::python {

namespace {

std::string inFolder(const std::string& folder, const std::string& name) {
    return (std::filesystem::path(folder) / name).string();
}

}  // namespace

ReadCapture readCapture(const std::string& path, const std::optional<std::string>& track) {
    ReadCapture capture;
    if (!track) {
        capture.stream = replay::loadInput(path, replay::Geometry{});
        return capture;
    }
    std::string error;
    const std::optional<replay::TrackRequest> request = replay::parseTrackRequest(*track, error);
    // A bad request is refused before the video is opened; the bindings turn this exception into a
    // ValueError carrying the parser's text.
    if (!request) {
        throw std::invalid_argument(error);
    }
    const replay::VideoInfo video = replay::probeVideo(path);
    const replay::Geometry geometry = replay::videoGeometry(replay::Options{}, video);
    capture.stream = replay::trackVideo(path, *request, geometry, false).stream;
    capture.trackDescription = replay::describe(*request);
    return capture;
}

replay::RunResult runCapture(const replay::Stream& stream, const PyTuning& tuning, std::optional<int32_t> delay,
                             std::optional<int32_t> streamType) {
    replay::RunConfig config;
    config.tuning = tuning.run();
    // Nobody reads the lines in Python.
    config.frameLines = false;
    config.delay = delay;
    config.streamType = streamType;
    return replay::runStream(stream, config);
}

Figures figuresOf(const replay::Summary& s) {
    const replay::CaptureFigures c = replay::captureFigures(s);
    std::size_t walkedAway = 0;
    for (const replay::Hold& hold : s.holds) {
        walkedAway += hold.walkedAway ? 1 : 0;
    }
    // Figures holds doubles only; counts convert exactly up to 2^53.
    const auto n = [](std::size_t v) { return static_cast<double>(v); };
    // These names and their order are what Python sees, in the replay's dictionary and in
    // figure_names, which calls this with an empty summary. So the entries must cope with no
    // holds: longestHold is an index into holds and worstDrift an optional one, and both figures
    // are 0 when there is nothing to index.
    return {
        {"frames", n(s.frames)},
        {"results", n(s.results)},
        {"nonFinite", n(s.nonFinite)},
        {"withoutSubject", n(s.withoutSubject)},
        {"held", n(s.held)},
        {"heldPercent", s.heldPercent},
        {"trackedJitter", s.trackedJitter},
        {"smoothedJitter", s.smoothedJitter},
        {"jitterReduction", s.jitterReduction},
        {"meanDistance", s.meanDistance},
        {"maxDistance", s.maxDistance},
        {"preGapReturns", n(s.preGapReturns)},
        {"holds", n(s.holds.size())},
        {"longestHold", s.holds.empty() ? 0.0 : n(s.holds[s.longestHold].length)},
        {"worstDrift", s.worstDrift ? s.holds[*s.worstDrift].maxDrift : 0.0},
        {"holdsWalkedAway", n(walkedAway)},
        {"insidePercent", c.insidePercent},
        {"longestAwayHold", n(c.longestAwayHold)},
    };
}

CorpusOutcome runCorpusTask(const CorpusTask& task) {
    // Read once for both runs, so A and B differ by their tuning alone.
    const ReadCapture capture = readCapture(task.path, task.track);
    const replay::Stream& stream = capture.stream;
    const replay::RunResult runA = runCapture(stream, task.tuningA, task.delay, task.streamType);
    const replay::Summary summaryA = replay::summarize(runA);
    std::optional<replay::RunResult> runB;
    std::optional<replay::Summary> summaryB;
    if (task.tuningB) {
        runB = runCapture(stream, *task.tuningB, task.delay, task.streamType);
        summaryB = replay::summarize(*runB);
    }

    // Created only after reading and running have succeeded, so a capture that fails there leaves
    // no new folder behind. An existing folder is accepted.
    std::filesystem::create_directories(task.folder);
    std::vector<std::string> outputs;
    if (task.track) {
        replay::writeWholeFile(inFolder(task.folder, "trajectory.csv"), replay::trajectoryCsv(stream));
        outputs.push_back("trajectory.csv");
    }
    replay::writeWholeFile(inFolder(task.folder, "results.csv"), replay::resultsCsv(runA));
    // Only run A is drawn; the same text goes into plot.svg and into the report.
    const std::string plot = replay::plotSvg(stream, runA, summaryA);
    replay::writeWholeFile(inFolder(task.folder, "plot.svg"), plot);
    outputs.push_back("results.csv");
    outputs.push_back("plot.svg");

    replay::ReportInput report;
    report.inputRows = replay::inputRows(stream.name, stream.format, stream.frameCount());
    if (task.track) {
        report.inputRows.emplace_back("tracking", capture.trackDescription);
    }
    const bool ab = runB.has_value();
    // The report entries point at the runs and summaries instead of copying them, so those locals
    // must outlive the reportHtml call below.
    report.runs.push_back(replay::ReportRun{ab ? "A" : "this run", task.labelA, &runA, &summaryA});
    if (ab) {
        report.runs.push_back(replay::ReportRun{"B", task.labelB, &*runB, &*summaryB});
    }
    report.plotSvg = plot;
    report.outputs = outputs;
    replay::writeWholeFile(inFolder(task.folder, "report.html"), replay::reportHtml(report));

    CorpusOutcome outcome;
    outcome.name = stream.name;
    outcome.format = stream.format;
    outcome.frames = stream.frameCount();
    outcome.figuresA = figuresOf(summaryA);
    if (ab) {
        outcome.figuresB = figuresOf(*summaryB);
    }
    return outcome;
}

}  // namespace lunavel::python
