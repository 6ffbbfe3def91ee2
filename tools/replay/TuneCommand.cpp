/*
 * Searches for a tuning over one or more captures and writes the recommended one beside the table,
 * chart and report that explain it. Options are checked by checkTuneOptions, which turns bad
 * combinations into usage errors; runTuneCommand relies on those limits when it converts the
 * numbers to unsigned sizes. It then loads and labels the captures, builds the space of tunings,
 * runs the search, and hands the one outcome to all the writers. The recommended tuning file is
 * written after the others.
 */
#include "TuneCommand.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "run/Progress.h"
#include "run/Sweep.h"
#include "run/Tune.h"
#include "write/FrontSvg.h"
#include "write/OutputFile.h"
#include "write/Report.h"
#include "write/TuneCsv.h"
#include "write/TuneReport.h"

namespace lunavel::replay {

namespace {

// Decides whether two paths lead to one file. Equal strings match without touching the disk, so a
// file that does not exist still equals itself. Otherwise the file system is asked, so "./a.csv"
// matches "a.csv" when the file exists; an error there counts as not the same instead of throwing.
bool sameFile(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

// Returns one label per path, in the same order, which lets the caller pair them by index. Each
// candidate is checked against all labels given so far, including suffixed ones: "a/walk.csv",
// "b/walk.csv" and "walk-2.csv" become "walk", "walk-2" and "walk-2-2".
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

// Without --tune it only makes sure that no tuner option was given, and leaves the rest alone.
// With --tune it checks presence first, then ranges, and finally whether a space can be built.
void checkTuneOptions(const Options& options) {
    if (!options.tune) {
        // The optional values are tested for being present, not for their value, so even "--budget
        // 0" is refused here.
        if (!options.still.empty() || options.budget || options.maxAway || options.perAxis || options.threads) {
            throw UsageError("--still, --budget, --max-away, --per-axis and --threads go with --tune");
        }
        return;
    }
    if (options.inputs.empty()) {
        throw UsageError("--tune needs the captures to tune on: one --input FILE or more");
    }
    if (!options.sweep.empty() || options.dump) {
        throw UsageError("--tune cannot be combined with --sweep or --dump");
    }
    for (const std::string& still : options.still) {
        const bool known = std::any_of(options.inputs.begin(), options.inputs.end(),
                                       [&](const std::string& input) { return sameFile(still, input); });
        if (!known) {
            throw UsageError("--still " + still + ": not one of the --input files");
        }
    }
    if (options.budget && (*options.budget < 1 || *options.budget > kMostTuneBudget)) {
        throw UsageError("--budget must be from 1 to " + std::to_string(kMostTuneBudget) + " tunings; got " +
                         std::to_string(*options.budget));
    }
    if (options.delay && (*options.delay < 0 || *options.delay > kMostTuneDelay)) {
        throw UsageError("--delay with --tune must be from 0 to " + std::to_string(kMostTuneDelay) + " frames; got " +
                         std::to_string(*options.delay));
    }
    // A negative count must stop here, because runTuneCommand casts it to std::size_t, where -1
    // would become the largest possible value.
    if (options.maxAway && *options.maxAway < 0) {
        throw UsageError("--max-away must be 0 or more");
    }
    if (options.threads && (*options.threads < 1 || *options.threads > 1024)) {
        throw UsageError("--threads must be from 1 to 1024");
    }
    // A trial build whose result is dropped: it uses the same delay and per-axis choice as the
    // real one, but a default base. Its invalid_argument becomes a UsageError, so the problem is
    // reported as a bad command line before any capture is loaded.
    try {
        buildTuneSpace(options.delay.value_or(0), options.perAxis, RunTuning{});
    } catch (const std::invalid_argument& error) {
        throw UsageError(error.what());
    }
}

int runTuneCommand(const Options& options, const RunTuning& base) {
    const std::string xmlPath = (std::filesystem::path(options.out) / "pq_smooth.xml").string();
    const std::string csvPath = (std::filesystem::path(options.out) / "tune.csv").string();
    const std::string svgPath = (std::filesystem::path(options.out) / "front.svg").string();
    {
        // Fails before the search, not after it, when the folder takes no files.
        OutputFile probe(xmlPath);
    }

    std::vector<TuneCapture> captures;
    const std::vector<std::string> names = captureLabels(options.inputs);
    for (std::size_t i = 0; i < options.inputs.size(); ++i) {
        TuneCapture capture;
        capture.stream = loadInput(options.inputs[i], options.geometry);
        capture.label = names[i];
        // With no --still at all, every capture counts as still; once one is named, only the named
        // ones do.
        capture.still =
            options.still.empty() || std::any_of(options.still.begin(), options.still.end(),
                                                 [&](const std::string& s) { return sameFile(s, options.inputs[i]); });
        captures.push_back(std::move(capture));
    }

    TuneSettings settings;
    if (options.maxAway) {
        settings.rule.maxAway = static_cast<std::size_t>(*options.maxAway);
    }
    settings.base = base;
    settings.streamType = options.streamType;
    if (options.budget) {
        settings.budget = static_cast<std::size_t>(*options.budget);
    }
    // 0 stands for "not given" here, and cannot be confused with a user's choice because
    // checkTuneOptions refuses --threads 0.
    settings.threads = options.threads ? static_cast<std::size_t>(*options.threads) : 0;
    settings.progress = progressWanted();
    // The space and base must be the ones the search used, since tuningOf needs both again to turn
    // the recommended trial into a tuning file.
    const TuneSpace space = buildTuneSpace(options.delay.value_or(0), options.perAxis, base);
    const TuneOutcome outcome = runTune(captures, space, settings);

    const std::string startName = options.tuning.empty() ? "default" : "start";
    const std::string summary = tuneReport(outcome, captures, settings.rule, startName);
    const std::string front = frontSvg(outcome, captures, settings.rule, startName);
    writeWholeFile(csvPath, tuneCsv(outcome, captures, settings.rule));
    writeWholeFile(svgPath, front);

    ReportInput report;
    for (const TuneCapture& capture : captures) {
        report.inputRows.emplace_back(capture.still ? "capture (still)" : "capture",
                                      capture.stream.name + " (" + capture.stream.format + ", " +
                                          std::to_string(capture.stream.frameCount()) + " frames)");
    }
    report.inputRows.emplace_back("start tuning", options.tuning.empty() ? "built-in defaults" : options.tuning);
    report.summaryText = summary;
    report.plotSvg = front;
    report.plotTitle = "Trade-off (front.svg)";
    report.sweepCsvPath = csvPath;
    report.tableTitle = "Every tuning tried (tune.csv)";
    report.outputs = {"pq_smooth.xml", "tune.csv", "front.svg"};
    const std::string reportPath = (std::filesystem::path(options.out) / "report.html").string();
    writeWholeFile(reportPath, reportHtml(report));
    // Last, so that a recommendation on disk always comes with the files that explain it.
    writeWholeFile(xmlPath, tuningOf(space, outcome.trials[outcome.recommended].tuning, base).fileText());

    std::cout << summary;
    if (!options.tuning.empty()) {
        std::cout << "(start: " << options.tuning << ", with the values it leaves out at the engine's defaults)\n";
    }
    std::cout << "\ntuning:  " << xmlPath << "\ntunings: " << csvPath << "\nfront:   " << svgPath
              << "\nreport:  " << reportPath << "\n";
    return 0;
}

}  // namespace lunavel::replay
