/*
 * Replays one event stream through the engine and turns the result into results.csv, plot.svg,
 * report.html and a printed summary. Events go one at a time to the runner and, when the live
 * tuner is built in, also to a capture that the report carries. Once the stream ends, the run is
 * summarised, compared with the log if the input holds logged results, and written out. A missing
 * recorder dump changes the exit status but does not hold back the other outputs.
 */
#include "ReplayCommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "read/Scenario.h"
#include "run/Summary.h"
#include "write/OutputFile.h"
#include "write/PageCapture.h"
#include "write/Report.h"
#include "write/ResultsCsv.h"
#include "write/SvgPlot.h"
#include "write/TextReport.h"

namespace lunavel::replay {

namespace {

// The recorder's files of this run, if it made any (an earlier run's were removed before it started).
bool recorderWroteFiles(const std::string& folder) {
    // Searching with rfind from position 0 can match only at the start of the name, so this is a
    // prefix test. A folder that cannot be listed sets ec, which ends the loop and gives false,
    // the same answer as a folder without such files.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind("trajectory_original_", 0) == 0) {
            return true;
        }
    }
    return false;
}

// Why nothing can be created in FOLDER, as the system says it.
std::string whyNoFileIn(const std::string& folder) {
    // The process id keeps the probe's name apart from that of another run using the same folder
    // at the same time.
    const std::string probe = inFolder(folder, ".lunavel-replay-probe-" + std::to_string(getpid()));
    errno = 0;
    std::FILE* file = std::fopen(probe.c_str(), "w");
    if (file == nullptr) {
        return std::strerror(errno);
    }
    std::fclose(file);
    std::remove(probe.c_str());
    return "the folder takes new files now; it did not when the engine started";
}

}  // namespace

int runReplayCommand(const Options& options, const RunConfig& config) {
    // Read and run event by event: the run keeps a small record per frame, never the input.
    Stream described;
    StreamRunner runner(config, true);
    // The events again for the report's live tuner, packed small, when it is built in.
    std::optional<CaptureWriter> capture;
    if (liveTunerBuiltIn()) {
        capture.emplace();
    }
    if (options.inputs.empty()) {
        described = builtInScenario(options.geometry);
        for (const Event& event : described.events) {
            runner.take(event);
            if (capture) {
                capture->add(event);
            }
        }
        // From here on described only labels the run, with its name, format and log details but no
        // events, just as it does after a file was read.
        described.events.clear();
    } else {
        FrameSource source(options.inputs[0], options.geometry);
        Event event;
        while (source.next(event)) {
            runner.take(event);
            if (capture) {
                capture->add(event);
            }
        }
        described.name = source.name();
        described.format = source.format();
        described.hasLoggedResults = source.hasLoggedResults();
        described.loggedTuning = source.loggedTuning();
    }
    const RunResult& run = runner.result();
    // Said before the outputs are written, so that a folder that takes no file at all is named for both.
    const bool dumpFailed = options.dump && !recorderWroteFiles(options.out);
    if (dumpFailed) {
        std::cerr << "lunavel-replay: --dump: the engine's recorder could not create "
                  << inFolder(options.out, "trajectory_original_*.csv") << " and trajectory_smoothed_*.csv ("
                  << whyNoFileIn(options.out) << ")\n";
    }
    const Summary summary = summarize(run);
    std::optional<Comparison> comparison;
    if (described.hasLoggedResults) {
        comparison = compareWithLog(run);
    }
    const std::string resultsPath = inFolder(options.out, "results.csv");
    const std::string plotPath = inFolder(options.out, "plot.svg");
    {
        OutputFile results(resultsPath);
        writeResultsCsv(results.stream(), run);
        results.commit();
    }
    const std::string plot = plotSvg(described, run, summary);
    writeWholeFile(plotPath, plot);
    ReportInput report;
    // The frame count comes from the summary because described holds no events to count.
    report.inputRows = inputRows(described.name, described.format, summary.frames);
    // The entry stores the addresses of run and summary, so both must stay alive until reportHtml
    // has returned.
    report.runs.push_back(ReportRun{"this run", config.tuning.path(), &run, &summary});
    report.plotSvg = plot;
    report.outputs = {"results.csv", "plot.svg"};
    report.tuner.emplace();
    report.tuner->capture = capture ? capture->bytes() : std::string();
    report.tuner->arguments = options.replayArguments;
    report.tuner->delayGiven = options.delay.has_value();
    const std::string reportPath = inFolder(options.out, "report.html");
    writeWholeFile(reportPath, reportHtml(report));

    std::cout << formatReport(described, run, summary, comparison);
    // The hint needs both a difference from the log and a known tuning file, since matching
    // results leave nothing to explain.
    if (comparison && comparison->differing > 0 && !described.loggedTuning.empty()) {
        std::cout << "note: the logged engine read a tuning file (" << described.loggedTuning
                  << "); replay with the same values (--tuning) to compare like with like\n";
    }
    std::cout << "results: " << resultsPath << "\nplot:    " << plotPath << "\nreport:  " << reportPath << "\n";
    // A failed dump returns 1 only at this point, so results.csv, plot.svg and report.html exist
    // despite the status.
    if (dumpFailed) {
        return 1;
    }
    if (options.dump) {
        std::cout << "trajectories: " << inFolder(options.out, "trajectory_original_*.csv") << ", "
                  << inFolder(options.out, "trajectory_smoothed_*.csv") << "\n";
    }
    return 0;
}

}  // namespace lunavel::replay
