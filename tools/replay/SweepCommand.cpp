/*
 * Runs the engine over each input with the combinations of the sweep's axes, and records one row
 * per run. The inputs are loaded whole up front, because the same streams are replayed again for
 * further combinations. As runSweep delivers a row, the callback appends it to sweep.csv and
 * prints a line of the console table; the report page is built after the last one.
 */
#include "SweepCommand.h"

#include <cstdio>
#include <filesystem>

#include "read/Scenario.h"
#include "run/Progress.h"
#include "run/Sweep.h"
#include "write/OutputFile.h"
#include "write/Report.h"
#include "write/SweepOutputs.h"

namespace lunavel::replay {

int runSweepCommand(const Options& options, const RunConfig& config) {
    // Parsed first, so that a malformed axis throws before any input is loaded or any folder
    // created.
    const std::vector<SweepAxis> axes = parseSweep(options.sweep);
    std::vector<Stream> inputs;
    if (options.inputs.empty()) {
        inputs.push_back(builtInScenario(options.geometry));
    }
    for (const std::string& path : options.inputs) {
        inputs.push_back(loadInput(path, options.geometry));
    }
    const std::string tuningFolder = inFolder(options.out, "sweep-tuning") + "/";
    std::filesystem::create_directories(tuningFolder);
    const std::string csvPath = inFolder(options.out, "sweep.csv");
    RowFile table(csvPath, sweepCsvHeader(axes));

    std::printf("%-28s %7s %7s %6s %5s %7s %9s %9s %9s\n", "input", "sigma", "thres", "buffer", "delay", "held%",
                "jitter-%", "mean px", "away px");
    std::size_t count = 0;
    runSweep(inputs, axes, config, sweepTuningFiles(tuningFolder), progressWanted(), [&](const SweepRow& row) {
        table.append(sweepCsvRow(row, axes));
        ++count;
        const Summary& s = row.summary;
        // worstDrift is an index into holds and may be unset, in which case the column shows 0.
        const double drift = s.worstDrift ? s.holds[*s.worstDrift].maxDrift : 0.0;
        bool away = false;
        for (const Hold& h : s.holds) {
            away = away || h.walkedAway;
        }
        std::string name = std::filesystem::path(row.input).filename().string();
        // Longer names keep their last 28 characters, the column's width, so a name of 31 loses
        // its first three and still shows its extension.
        if (name.size() > 28) {
            name = name.substr(name.size() - 28);
        }
        std::printf("%-28s %7g %7g %6d %5d %7.1f %9.1f %9.1f %9.1f%s\n", name.c_str(), row.engine.tuning.sigma,
                    static_cast<double>(row.engine.tuning.staticThres), row.engine.bufferLen,
                    row.engine.algoInfo.delayNum, s.heldPercent, s.jitterReduction, s.meanDistance, drift,
                    away ? "  held while away" : "");
    });
    ReportInput report;
    for (const Stream& input : inputs) {
        report.inputRows.emplace_back("input", input.name + " (" + input.format + ", " +
                                                   std::to_string(input.frameCount()) + " frames)");
    }
    report.inputRows.emplace_back("base tuning", options.tuning.empty() ? "built-in defaults" : options.tuning);
    report.sweepCsvPath = csvPath;
    report.outputs = {"sweep.csv", "sweep-tuning/"};
    const std::string reportPath = inFolder(options.out, "report.html");
    writeWholeFile(reportPath, reportHtml(report));
    std::printf("sweep: %zu runs in %s\nreport: %s\n", count, csvPath.c_str(), reportPath.c_str());
    return 0;
}

}  // namespace lunavel::replay
