/*
 * Replays a stream that belongs to a video and renders the result over the footage. The stream
 * either comes from tracking a subject in the video or is loaded from an input file, and the
 * video's own size fills in whatever geometry was not given. The engine runs once, or a second
 * time with the comparison tuning, and those results feed the CSV, the plot, the preview and the
 * report. Much of the data is passed on by pointer to locals of runVideoCommand, which therefore
 * have to live until the report is written.
 */
#include "VideoCommand.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "read/Scenario.h"
#include "run/Progress.h"
#include "run/Summary.h"
#include "video/Loader.h"
#include "write/OutputFile.h"
#include "write/PageCapture.h"
#include "write/Preview.h"
#include "write/Report.h"
#include "write/ResultsCsv.h"
#include "write/SvgPlot.h"
#include "write/TextReport.h"
#include "write/TrajectoryCsv.h"

namespace lunavel::replay {

namespace {

std::string tuningLabel(const std::string& path) {
    return path.empty() ? std::string("built-in defaults") : std::filesystem::path(path).filename().string();
}

// Describes the video in one line and leaves out what is not known: 1920 by 1080 at 30.0 with 300
// frames gives "1920x1080, 30 frames/s, about 300 frames". A rate of 0 or less reads "frame rate
// unknown", and a count of 0 or less drops the last part.
std::string videoText(const VideoInfo& info) {
    char fps[32];
    std::snprintf(fps, sizeof fps, "%g", info.fps);
    return std::to_string(info.width) + "x" + std::to_string(info.height) + ", " +
           (info.fps > 0.0 ? std::string(fps) + " frames/s" : std::string("frame rate unknown")) +
           (info.frameCount > 0 ? ", about " + std::to_string(info.frameCount) + " frames" : std::string());
}

}  // namespace

// Sizes given by the user win, and the gaps are filled in order: input from the video, then
// output, then tracking from the input. The order matters because tracking reads the input size
// settled above it. For a 1920x1080 video with only an input size of 2304x1296 given, output and
// tracking both become 2304x1296.
Geometry videoGeometry(const Options& options, const VideoInfo& video) {
    Geometry g = options.geometry;
    if (!options.eisInputGiven) {
        g.eisInputWidth = video.width;
        g.eisInputHeight = video.height;
    }
    if (!options.eisOutputGiven) {
        g.eisOutputWidth = options.eisInputGiven ? g.eisInputWidth : video.width;
        g.eisOutputHeight = options.eisInputGiven ? g.eisInputHeight : video.height;
    }
    if (!options.trackingSizeGiven) {
        g.trackingWidth = g.eisInputWidth;
        g.trackingHeight = g.eisInputHeight;
    }
    return g;
}

int runVideoCommand(const Options& options, const RunConfig& config, const RunTuning& compare) {
    const VideoInfo video = probeVideo(options.video);
    const Geometry geometry = videoGeometry(options, video);
    const bool progress = progressWanted();

    std::optional<TrackedVideo> tracked;
    Stream stream;
    std::vector<std::string> outputs;
    if (options.track) {
        tracked = trackVideo(options.video, *options.track, geometry, progress);
        // A copy, so that tracked keeps its own data; its boxes are still pointed to by the
        // preview request and the tuner.
        stream = tracked->stream;
        writeWholeFile(inFolder(options.out, "trajectory.csv"), trajectoryCsv(stream));
        outputs.push_back("trajectory.csv");
    } else {
        // An input must have been given when no tracking is asked for, as there is no fallback to
        // the built-in scenario here.
        stream = loadInput(options.inputs[0], geometry);
    }

    const RunResult run = runStream(stream, config);
    const Summary summary = summarize(run);
    std::optional<Comparison> comparison;
    if (stream.hasLoggedResults) {
        comparison = compareWithLog(run);
    }
    std::optional<RunResult> runB;
    std::optional<Summary> summaryB;
    if (!options.compareTuning.empty()) {
        // The second run differs from the first only in its tuning and in having the dump switched
        // off, so that just the first run dumps.
        RunConfig configB = config;
        configB.tuning = compare;
        configB.dump = false;
        runB = runStream(stream, configB);
        summaryB = summarize(*runB);
    }

    const std::string resultsPath = inFolder(options.out, "results.csv");
    const std::string plotPath = inFolder(options.out, "plot.svg");
    writeWholeFile(resultsPath, resultsCsv(run));
    const std::string plot = plotSvg(stream, run, summary);
    writeWholeFile(plotPath, plot);
    outputs.push_back("results.csv");
    outputs.push_back("plot.svg");

    const bool ab = runB.has_value();
    const std::string labelA = ab ? "A: " + tuningLabel(options.tuning) : std::string("viewer's crop");
    const std::string labelB = ab ? "B: " + tuningLabel(options.compareTuning) : std::string();
    PreviewRequest request;
    request.videoPath = options.video;
    request.offset = options.videoOffset;
    request.stream = &stream;
    request.runs.push_back(PreviewRun{labelA, &run});
    if (ab) {
        request.runs.push_back(PreviewRun{labelB, &*runB});
    }
    request.boxes = tracked ? &tracked->boxes : nullptr;
    request.folder = options.out;
    request.progress = progress;
    const PreviewFile preview = writePreview(request);
    std::optional<TunerInput> tuner;
    if (liveTunerBuiltIn()) {
        CaptureWriter capture;
        EisInfo eis{};
        // Takes the sizes from the first frame whose EIS output width is not 0. The zeroed start
        // value makes the test pass at first, and a frame with width 0 is replaced by the next
        // one.
        for (const Event& event : stream.events) {
            capture.add(event);
            if (event.kind == EventKind::Frame && eis.eisOutputWidth == 0) {
                eis = event.frame.eisInfo;
            }
        }
        // The same request is used again with only this flag changed, so it must be set after the
        // labelled preview has been written.
        request.plain = true;
        tuner.emplace();
        tuner->capture = capture.bytes();
        tuner->arguments = options.replayArguments;
        tuner->delayGiven = options.delay.has_value();
        tuner->video = writePreview(request);
        tuner->boxes = request.boxes;
        tuner->videoWidth = video.width;
        tuner->videoHeight = video.height;
        tuner->eis = eis;
    }

    ReportInput report;
    report.inputRows = inputRows(stream.name, stream.format, stream.frameCount());
    report.inputRows.emplace_back("video", options.video + " (" + videoText(video) + ")");
    if (tracked) {
        report.inputRows.emplace_back("tracking", describe(*options.track));
        report.inputRows.emplace_back("trajectory", "trajectory.csv (replays with --input, without tracking)");
    } else {
        // With an offset of 5, replayed frame 0 is shown on video frame 5.
        report.inputRows.emplace_back("video offset", "video frame k + " + std::to_string(options.videoOffset) +
                                                          " shows replayed frame k");
    }
    report.runs.push_back(ReportRun{ab ? labelA : "this run", options.tuning, &run, &summary});
    if (ab) {
        report.runs.push_back(ReportRun{labelB, options.compareTuning, &*runB, &*summaryB});
    }
    report.plotSvg = plot;
    report.preview = preview;
    report.outputs = outputs;
    // Only the file name is listed, like the other outputs, since the report lies in the same
    // folder.
    report.outputs.push_back(std::filesystem::path(preview.path).filename().string());
    if (tuner) {
        report.outputs.push_back(std::filesystem::path(tuner->video->path).filename().string());
    }
    report.tuner = tuner;
    const std::string reportPath = inFolder(options.out, "report.html");
    writeWholeFile(reportPath, reportHtml(report));

    std::cout << formatReport(stream, run, summary, comparison);
    if (ab) {
        // The second run is printed without a comparison, because only the first is compared with
        // the log.
        std::cout << "\n== " << labelB << "\n" << formatReport(stream, *runB, *summaryB, std::nullopt);
    }
    if (tracked) {
        std::cout << "trajectory: " << inFolder(options.out, "trajectory.csv") << "\n";
    }
    std::cout << "results: " << resultsPath << "\nplot:    " << plotPath << "\npreview: " << preview.path
              << "\nreport:  " << reportPath << "\n";
    return 0;
}

}  // namespace lunavel::replay
