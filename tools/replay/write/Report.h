// report.html: one page that opens from disk without a network and holds a run: the input, the tuning in
// force, the summary figures, the plot, the preview video when there is one and the sweep table when there
// was a sweep.
#ifndef LUNAVEL_REPLAY_REPORT_H
#define LUNAVEL_REPLAY_REPORT_H

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "read/Input.h"
#include "run/Runner.h"
#include "run/Summary.h"
#include "write/Preview.h"

namespace lunavel::replay {

struct ReportRun {
    std::string label;       // "A: default tuning", ...
    std::string tuningPath;  // empty: the built-in defaults
    const RunResult* run = nullptr;
    const Summary* summary = nullptr;
};

// What the live tuner in the page replays: every event the run's engines were given, and how the run was asked
// for, so that the page can show the command line that replays its tuning.
struct TunerInput {
    std::string capture;  // the events, packed as write/PageCapture.h writes them
    // The tool's arguments but --tuning, --compare-tuning, --delay and --out.
    std::vector<std::string> arguments;
    bool delayGiven = false;  // --delay overrode the log's delayNum
    // The video frames paired with the replayed frames, nothing drawn on them (a run with video).
    std::optional<PreviewFile> video;
    // The tracker's boxes in video pixels, by replayed frame, when the frames were tracked from the video.
    const std::vector<std::optional<Box>>* boxes = nullptr;
    // The video's own size (the boxes' pixels) and the first frame's EIS sizes (the windows' grid).
    int32_t videoWidth = 0;
    int32_t videoHeight = 0;
    EisInfo eis{};
};

struct ReportInput {
    std::vector<std::pair<std::string, std::string>> inputRows;  // what was read, as label and value
    std::vector<ReportRun> runs;
    std::string summaryText;  // a summary already formatted as text, shown as it is when set
    std::string plotSvg;      // the plot of the first run; empty for a sweep
    std::string plotTitle = "Plot";
    std::optional<PreviewFile> preview;
    std::string sweepCsvPath;  // read back and shown as a table when set
    std::string tableTitle = "Sweep";
    std::vector<std::string> outputs;  // the other files of the run, by name
    std::optional<TunerInput> tuner;
};

// The report page's live tuner is built in (the engine built for the page with emscripten).
bool liveTunerBuiltIn();

// Videos up to this size are embedded in the page; a larger one is linked by its name beside the page.
inline constexpr std::size_t kEmbeddedVideoLimit = 64u * 1024u * 1024u;

std::string reportHtml(const ReportInput& input);

// The rows that say what an input is: its name, format and frame count.
std::vector<std::pair<std::string, std::string>> inputRows(const std::string& name, const std::string& format,
                                                           std::size_t frames);

// Splits one CSV line, honouring double-quoted fields.
std::vector<std::string> csvFields(const std::string& line);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_REPORT_H
