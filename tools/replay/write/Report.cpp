/*
 * Builds the report page as one HTML string, section by section, leaving out sections whose input
 * is empty. The helpers turn runs, a CSV file and the preview into markup, and tableRow escapes
 * the cells on the way. A preview within the size limit is embedded as base64 text, which the
 * page's own script decodes and hands to the video element; a larger one is linked by file name.
 * The CSV and the preview are read from disk during the call, so they must be finished before
 * reportHtml runs.
 */
#include "write/Report.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "read/Input.h"
#include "write/TextFormat.h"
#include "write/TuningShown.h"

namespace lunavel::replay {

namespace {

// A figure of the page: "n/a" where there is none.
std::string shown(const char* format, double value) { return std::isnan(value) ? "n/a" : printed(format, value); }

// Three bytes become four digits, and a rest of one or two bytes is padded with '='. The single
// byte "M" (77) gives 77 >> 2 = 19, 'T', then its low two bits shifted up, 16, 'Q', and so "TQ==".
std::string base64(const std::string& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Without the cast to unsigned char, a byte above 127 could be negative and its sign bits
        // would spill over the other two.
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        out += kDigits[v >> 6 & 63];
        out += kDigits[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        out += i + 1 < bytes.size() ? kDigits[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

// A file that cannot be opened gives an empty string, just like an empty file; a caller that must
// tell them apart has to check for itself.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The cells go through markupEscaped, so callers pass plain text; markup in a cell would show up
// literally. The tag is inserted as it is.
std::string tableRow(const std::vector<std::string>& cells, const char* tag) {
    std::string out = "<tr>";
    for (const std::string& cell : cells) {
        out += std::string("<") + tag + ">" + markupEscaped(cell) + "</" + tag + ">";
    }
    return out + "</tr>\n";
}

// Calls are counted from the start of the run, while readers know frames by their frameIndex, so
// positions are translated before they are shown. A position past the last call becomes "?".
std::string frameOf(const RunResult& run, std::size_t call) {
    return call < run.calls.size() ? std::to_string(run.calls[call].frameIndex) : std::string("?");
}

// The figures of the summary on standard output, one column per run.
std::string summaryTable(const std::vector<ReportRun>& runs) {
    using Figure = std::string (*)(const ReportRun&);
    // Each entry pairs a label with a function that formats the figure for one run, so a new
    // figure needs one entry and the columns stay aligned. The lambdas capture nothing, which is
    // what lets them convert to plain function pointers. They follow summary, and some follow run,
    // without a check, so both must be set for every run passed in.
    const std::pair<const char*, Figure> rows[] = {
        {"frames", [](const ReportRun& r) { return std::to_string(r.summary->frames); }},
        {"results", [](const ReportRun& r) { return std::to_string(r.summary->results); }},
        {"frames without subject", [](const ReportRun& r) { return std::to_string(r.summary->withoutSubject); }},
        {"held frames",
         [](const ReportRun& r) {
             return std::to_string(r.summary->held) + " (" + shown("%.1f", r.summary->heldPercent) + " %)";
         }},
        {"jitter, tracked (px/frame²)", [](const ReportRun& r) { return shown("%.3f", r.summary->trackedJitter); }},
        {"jitter, smoothed (px/frame²)", [](const ReportRun& r) { return shown("%.3f", r.summary->smoothedJitter); }},
        {"jitter reduction (%)", [](const ReportRun& r) { return shown("%.1f", r.summary->jitterReduction); }},
        {"window to subject, mean (px)", [](const ReportRun& r) { return shown("%.2f", r.summary->meanDistance); }},
        {"window to subject, max (px)",
         [](const ReportRun& r) {
             // Without results there is no call that the maximum could belong to, so the frame is
             // not looked up.
             return r.summary->results == 0 ? std::string("n/a")
                                            : shown("%.2f", r.summary->maxDistance) + " at frame " +
                                                  frameOf(*r.run, r.summary->maxDistanceCall);
         }},
        {"longest hold (frames)",
         [](const ReportRun& r) {
             const Summary& s = *r.summary;
             // longestHold is an index into holds and means nothing while that list is empty.
             if (s.holds.empty()) {
                 return std::string("0");
             }
             const Hold& h = s.holds[s.longestHold];
             return std::to_string(h.length) + " (frames " + frameOf(*r.run, h.firstCall) + " to " +
                    frameOf(*r.run, h.lastCall) + ")";
         }},
        {"subject away while held (px)",
         [](const ReportRun& r) {
             const Summary& s = *r.summary;
             // worstDrift is optional: a run can have holds and still have none to name here.
             if (!s.worstDrift) {
                 return std::string("n/a");
             }
             const Hold& h = s.holds[*s.worstDrift];
             return shown("%.2f", h.maxDrift) + " at frame " + frameOf(*r.run, h.maxDriftCall);
         }},
    };
    std::vector<std::string> head{"figure"};
    for (const ReportRun& r : runs) {
        head.push_back(r.label);
    }
    std::string out = "<table class=\"figures\">\n" + tableRow(head, "th");
    for (const auto& row : rows) {
        std::vector<std::string> cells{row.first};
        for (const ReportRun& r : runs) {
            cells.push_back(row.second(r));
        }
        out += tableRow(cells, "td");
    }
    out += "</table>\n";
    // One warning per hold that walked away, so a run may get several; the table above names only
    // its longest hold and its worst drift.
    for (const ReportRun& r : runs) {
        for (const Hold& h : r.summary->holds) {
            if (h.walkedAway) {
                out += "<p class=\"warning\">" + markupEscaped(r.label) + ": the window stayed held for " +
                       std::to_string(h.length) + " frames (frames " + frameOf(*r.run, h.firstCall) + " to " +
                       frameOf(*r.run, h.lastCall) + ") while its subject moved up to " + shown("%.2f", h.maxDrift) +
                       " px away, out of the central half of the crop</p>\n";
            }
        }
    }
    return out;
}

// Shows the values that the engine of each run started with. Only the first engine is read, so a
// run that created several is represented by its first.
std::string tuningTable(const std::vector<ReportRun>& runs) {
    std::vector<std::string> head{"value"};
    for (const ReportRun& r : runs) {
        head.push_back(r.label);
    }
    std::string out = "<table>\n" + tableRow(head, "th");
    // A generic lambda, since the value functions below have different types and one of them
    // captures its key, which a plain function pointer could not hold.
    auto row = [&](const char* name, auto value) {
        std::vector<std::string> cells{name};
        // Testing here is what allows the value functions to call engines.front() freely. A run
        // without an engine shows "-" in every row, the tuning file included.
        for (const ReportRun& r : runs) {
            cells.push_back(r.run == nullptr || r.run->engines.empty() ? std::string("-") : value(r));
        }
        out += tableRow(cells, "td");
    };
    row("tuning file", [](const ReportRun& r) { return r.tuningPath.empty() ? "built-in defaults" : r.tuningPath; });
    row("delayNum", [](const ReportRun& r) { return std::to_string(r.run->engines.front().algoInfo.delayNum); });
    row("streamType", [](const ReportRun& r) { return std::to_string(r.run->engines.front().algoInfo.streamType); });
    row("buffer length (frames)", [](const ReportRun& r) { return std::to_string(r.run->engines.front().bufferLen); });
    row("gaussianSigma (frames)", [](const ReportRun& r) { return shown("%g", r.run->engines.front().tuning.sigma); });
    row("staticThres (px)",
        [](const ReportRun& r) { return shown("%g", static_cast<double>(r.run->engines.front().tuning.staticThres)); });
    row("distanceThres (px)", [](const ReportRun& r) {
        return shown("%g", static_cast<double>(r.run->engines.front().tuning.distanceThres));
    });
    row("coordinate", [](const ReportRun& r) { return std::to_string(r.run->engines.front().tuning.outputCoordType); });
    for (const TuningKeySpec* key : optInKeys()) {
        const std::string unit = tuningUnit(*key);
        // A key with a unit reads as "name (unit)", and one without a unit has no empty brackets.
        const std::string label = key->name + (unit.empty() ? "" : " (" + unit + ")");
        row(label.c_str(), [key](const ReportRun& r) {
            const Tuning& tuning = r.run->engines.front().tuning;
            // The number is shown even when the option is not in effect, with " (off)" behind it,
            // so that a configured value is not mistaken for an active one.
            return shown("%g", tuningNumber(tuning, *key)) + (optInIsOn(tuning, *key) ? "" : " (off)");
        });
    }
    return out + "</table>\n";
}

std::string sweepTable(const std::string& path) {
    // Opened only to tell an unreadable file from an empty one, since fileText returns an empty
    // string for both.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "<p>" + markupEscaped(path) + " cannot be read.</p>\n";
    }
    const std::vector<std::string> lines = splitLines(fileText(path));
    std::string out = "<div class=\"wide\"><table class=\"sweep\">\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty()) {
            out += tableRow(csvFields(lines[i]), i == 0 ? "th" : "td");
        }
    }
    return out + "</table></div>\n";
}

std::string videoSection(const PreviewFile& preview) {
    // Only the file name is used, both in the caption and in the link, so a linked video has to
    // lie in the same folder as the page.
    const std::string name = std::filesystem::path(preview.path).filename().string();
    std::string out = "<p>" + markupEscaped(name) + ": " + std::to_string(preview.frames) + " frames, " +
                      std::to_string(preview.width) + "x" + std::to_string(preview.height) + ", " +
                      shown("%g", preview.fps) + " frames/s, " + markupEscaped(preview.codec) +
                      ". Left: the whole frame with the tracker's box and centre (blue) and the returned window "
                      "(orange; dashed while held, red while held with the subject outside its central half). "
                      "Right: what the viewer sees.</p>\n";
    // The error code keeps a missing or unreadable file from throwing and costing the whole
    // report.
    std::error_code ec;
    const auto size = std::filesystem::file_size(preview.path, ec);
    // The limit applies to the file itself; base64 adds a third, so 3 MB of video takes 4 MB of
    // page.
    if (!ec && size <= kEmbeddedVideoLimit) {
        // A script element of type text/plain is not run by the browser and serves as a container
        // for the data. The base64 digits contain no '<', so the text cannot end the element
        // early. The ids "preview" and "preview-data" and the data-type attribute are what the
        // page script looks up, so they must match it.
        out += "<video id=\"preview\" controls loop muted preload=\"auto\" data-file=\"" + markupEscaped(name) +
               "\"></video>\n<script type=\"text/plain\" id=\"preview-data\" data-type=\"" +
               markupEscaped(preview.mimeType) + "\">" + base64(fileText(preview.path)) + "</script>\n";
    } else {
        out += "<video id=\"preview\" controls loop muted preload=\"auto\" src=\"" + markupEscaped(name) +
               "\"></video>\n<p>The video is too large to embed; it is linked from beside this page.</p>\n";
    }
    return out;
}

// Records page errors and the video's state on the page itself, where a reader and a headless browser both
// see them.
const char* kPageScript = R"(<script>
(function () {
  var errors = [];
  function note(text) {
    errors.push(String(text));
    var box = document.getElementById('page-errors');
    if (box) { box.textContent = errors.join('\n'); box.hidden = false; }
  }
  window.addEventListener('error', function (e) { note(e.message || 'error'); });
  var original = console.error;
  console.error = function () { note(Array.prototype.join.call(arguments, ' ')); original.apply(console, arguments); };
  document.addEventListener('DOMContentLoaded', function () {
    var video = document.getElementById('preview');
    if (!video) { return; }
    var data = document.getElementById('preview-data');
    function state() {
      video.setAttribute('data-ready-state', String(video.readyState));
      video.setAttribute('data-duration', String(video.duration));
      var caption = document.getElementById('preview-state');
      if (caption && video.readyState >= 3) {
        caption.textContent = 'ready, ' + video.duration.toFixed(2) + ' s';
      }
    }
    ['loadedmetadata', 'loadeddata', 'canplay', 'canplaythrough'].forEach(function (name) {
      video.addEventListener(name, state);
    });
    video.addEventListener('error', function () {
      note('the preview video does not play (media error ' + (video.error ? video.error.code : '?') + ')');
    });
    if (data) {
      var text = atob(data.textContent);
      var bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; ++i) { bytes[i] = text.charCodeAt(i); }
      video.src = URL.createObjectURL(new Blob([bytes], {type: data.getAttribute('data-type')}));
    }
    state();
  });
})();
</script>
)";

// Kept inside the page so that the report needs no style file beside it. The class names and the
// page-errors id have to match those written by the functions here.
const char* kStyle = R"(<style>
body { font-family: sans-serif; margin: 1.5em; color: #222; max-width: 1400px; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.6em; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border: 1px solid #ccc; padding: 0.25em 0.6em; text-align: left; font-variant-numeric: tabular-nums; }
th { background: #f0f0f0; }
.warning { color: #b00; }
#page-errors { color: #b00; white-space: pre-wrap; }
video { max-width: 100%; background: #000; }
.wide { overflow-x: auto; }
svg { max-width: 100%; height: auto; }
</style>
)";

}  // namespace

// Splits a single line, so a quoted field cannot run over a line break. The line a,"b,""c""",
// gives three fields: a, then b,"c" and an empty one after the last comma. An empty line gives one
// empty field, because the list starts with one.
std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote character. This must be tested
            // before the closing quote, and the extra step skips the second of the pair.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            // The quote itself is dropped; from here on commas belong to the field until the
            // closing quote.
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Label and value pairs in the form that the Input table of reportHtml takes, in the order they
// are to appear.
std::vector<std::pair<std::string, std::string>> inputRows(const std::string& name, const std::string& format,
                                                           std::size_t frames) {
    return {{"input", name}, {"format", format}, {"frames", std::to_string(frames)}};
}

// Runs may be empty, in which case the tuning and summary tables are left out and the other
// sections still appear if they have content.
std::string reportHtml(const ReportInput& input) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>lunavel-replay report</title>\n";
    // Placed in the head, ahead of the body, so that its error handlers are active while the rest
    // of the page loads. It waits for DOMContentLoaded before it looks for the video, which does
    // not exist yet at this point.
    out += kPageScript;
    out += kStyle;
    // The error box starts hidden, and the script reveals it with the first error it can show
    // there.
    out += "</head>\n<body>\n<h1>lunavel-replay report</h1>\n<pre id=\"page-errors\" hidden></pre>\n";

    out += "<h2>Input</h2>\n<table>\n";
    for (const auto& row : input.inputRows) {
        out += tableRow({row.first, row.second}, "td");
    }
    out += "</table>\n";

    if (!input.runs.empty()) {
        out += "<h2>Tuning in force</h2>\n" + tuningTable(input.runs);
        // The first run decides for all: if it has a summary, summaryTable reads one from every
        // run.
        if (input.runs.front().summary != nullptr) {
            out += "<h2>Summary</h2>\n" + summaryTable(input.runs);
        }
    }
    if (!input.summaryText.empty()) {
        // Preformatted, so that line breaks and columns aligned with spaces survive.
        out += "<h2>Summary</h2>\n<pre>" + markupEscaped(input.summaryText) + "</pre>\n";
    }
    if (input.preview) {
        out += "<h2>Preview <small id=\"preview-state\"></small></h2>\n" + videoSection(*input.preview);
    }
    if (!input.plotSvg.empty()) {
        std::string svg = input.plotSvg;
        // An XML declaration is valid only at the start of an XML document, not in the middle of
        // an HTML body. From <?xml version="1.0"?><svg ...> the part starting at <svg remains.
        if (svg.rfind("<?xml", 0) == 0) {
            svg = svg.substr(svg.find("?>") + 2);
        }
        // The drawing goes in unescaped because it must act as markup, so plotSvg has to be a
        // well-formed SVG element; the title beside it is plain text and is escaped.
        out += "<h2>" + markupEscaped(input.plotTitle) + "</h2>\n<div class=\"wide\">" + svg + "</div>\n";
    }
    if (!input.sweepCsvPath.empty()) {
        // The path is printed above the table so that a reader can find the file the figures came
        // from. If it cannot be opened, sweepTable puts a sentence in place of the table and the
        // report goes on.
        out += "<h2>" + markupEscaped(input.tableTitle) + "</h2>\n<p>" + markupEscaped(input.sweepCsvPath) + "</p>\n" +
               sweepTable(input.sweepCsvPath);
    }
    if (!input.outputs.empty()) {
        out += "<h2>Files</h2>\n<ul>\n";
        for (const std::string& name : input.outputs) {
            out += "<li>" + markupEscaped(name) + "</li>\n";
        }
        out += "</ul>\n";
    }
    return out + "</body>\n</html>\n";
}

}  // namespace lunavel::replay
