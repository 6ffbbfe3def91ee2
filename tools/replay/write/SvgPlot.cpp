/*
 * Draws a run as one standalone SVG string: a title, two lines of figures and a legend above four
 * stacked panels. plotSvg walks the calls once and feeds eight Series, which thin their points per
 * pixel column through Column as they arrive. Each Series has to be finished before a panel reads
 * it, because its last column stays open until then. Plot holds the x scale that series, bands,
 * marks and labels share, so it is built first and must outlive the series that call its px.
 */
#include "write/SvgPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "write/TextFormat.h"
#include "write/TuningShown.h"

namespace lunavel::replay {

namespace {

constexpr double kWidth = 1200.0;
constexpr double kLeft = 84.0;
constexpr double kRight = 24.0;
// 1200 - 84 - 24 leaves 1092 px across. The left margin has to hold the tick labels and the
// rotated unit text.
constexpr double kPlotWidth = kWidth - kLeft - kRight;

// Curves, bands and legend entries take their colours from these constants, so a change here keeps
// the key in step with the panels.
const char* const kTrackedColour = "#4c78a8";
const char* const kSmoothedColour = "#e4572e";
const char* const kHeldColour = "#d7e7f5";
const char* const kAwayColour = "#f6c1b8";
const char* const kLostColour = "#b2182b";
const char* const kDistanceColour = "#6a3d9a";
const char* const kLimitColour = "#b2182b";
const char* const kWidthColour = "#2a9d3f";
const char* const kHeightColour = "#e39b17";

// Steps of 1 and more put the ticks on whole numbers, so those are printed without decimals.
std::string tickLabel(double value, double step) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, step >= 1.0 ? "%.0f" : "%.2g", value);
    return buffer;
}

// Round steps of 1, 2 or 5 times a power of ten, about `count` of them over the range.
std::vector<double> ticks(double lo, double hi, int count, double& stepOut) {
    // For 0 to 1060 and a count of 5, raw is 212, power 100 and unit 2.12, which picks 2 and gives
    // a step of 200: ticks at 0, 200 and so on up to 1000.
    const double raw = (hi - lo) / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double unit = raw / power;
    const double step = (unit < 1.5 ? 1.0 : unit < 3.5 ? 2.0 : unit < 7.5 ? 5.0 : 10.0) * power;
    stepOut = step;
    std::vector<double> values;
    // An empty range (lo equal to hi) ends here with a step of 0, and a range that is not finite
    // is stopped too, so the loop below always has a real step to advance by.
    if (!(step > 0.0) || !std::isfinite(step)) {
        return values;
    }
    // A step lost in the rounding of its values would never end the loop.
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9 && values.size() < 64; v += step) {
        // Repeated adding can leave a tiny remainder where zero is meant, which could print as
        // "-0"; it is snapped to a plain zero.
        values.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    }
    return values;
}

// Starts inverted, so the first finite value sets both ends; lo > hi means nothing was added. NaN
// and infinities are passed over, as one of them would spoil the scale of a whole panel.
struct Range {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void add(double v) {
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // Turns the collected extremes into an axis with some air and a span above zero, which the
    // division in panel depends on. Call it once, after the last add. 100 to 200 becomes 94 to
    // 206; a flat 500 gets a pad of 50 and becomes 450 to 550; no values at all start from 0 to 1.
    void settle(bool fromZero) {
        if (!(lo <= hi)) {
            lo = 0.0;
            hi = 1.0;
        }
        if (fromZero) {
            lo = std::min(lo, 0.0);
        }
        const double pad = hi > lo ? (hi - lo) * 0.06 : std::max(1.0, std::fabs(hi) * 0.1);
        // An axis that starts at zero keeps zero exactly on the panel's lower edge; the low end is
        // padded only when it is free or when values go below zero.
        if (!fromZero || lo < 0.0) {
            lo -= pad;
        }
        hi += pad;
    }
};

// The points of one pixel column: all of them while there are at most four, else the first, the lowest, the
// highest and the last, in their order. A line through them looks the same at screen resolution.
class Column {
public:
    void add(double x, double v) {
        if (raw_.size() < 4 && !summarised_) {
            raw_.emplace_back(x, v);
            return;
        }
        // The fifth point switches the column to its summary. All four picks start at the first
        // point and the stored ones are replayed through take, so the result is the same as if the
        // extremes had been followed from the beginning.
        if (!summarised_) {
            summarised_ = true;
            first_ = raw_.front();
            last_ = raw_.front();
            low_ = raw_.front();
            high_ = raw_.front();
            for (const auto& p : raw_) {
                take(p);
            }
            raw_.clear();
        }
        take({x, v});
    }
    // Appends the column's points to out and resets it, so that the same object can serve the next
    // column.
    void flushInto(std::vector<std::pair<double, double>>& out) {
        if (!summarised_) {
            out.insert(out.end(), raw_.begin(), raw_.end());
        } else {
            std::pair<double, double> picks[4] = {first_, low_, high_, last_};
            // Sorting by x puts the picks back in drawing order and brings equal ones together.
            // Values 5, 1, 9, 4, 6 leave 5, 1, 9, 6; a steady rise 1, 2, 3, 4, 5 leaves only 1 and
            // 5, since first is also lowest and last is also highest.
            std::sort(std::begin(picks), std::end(picks));
            for (std::size_t i = 0; i < 4; ++i) {
                if (i == 0 || picks[i] != picks[i - 1]) {
                    out.push_back(picks[i]);
                }
            }
        }
        raw_.clear();
        summarised_ = false;
    }

private:
    // The comparisons are strict, so among equal extremes the earliest point is kept.
    void take(std::pair<double, double> p) {
        last_ = p;
        if (p.second < low_.second) {
            low_ = p;
        }
        if (p.second > high_.second) {
            high_ = p;
        }
    }

    std::vector<std::pair<double, double>> raw_;
    bool summarised_ = false;
    std::pair<double, double> first_, last_, low_, high_;
};

// Points binned by pixel column as they come, so that a series holds a few points per column at any length.
struct Series {
    std::string id;
    const char* colour;
    double width;
    std::string dash;
    std::vector<std::pair<double, double>> points;  // (x position, value)
    // No column is open yet; px starts at the left margin, so a plotted point does not land in
    // column -1.
    long column = -1;
    Column open;
    // Used only to choose the column. The points keep their axis positions, and panel converts
    // them to pixels when it draws.
    std::function<double(double)> toPixel;

    void add(double x, double v) {
        // A NaN centre is a value the engine accepts; it has no place on the plot.
        if (!std::isfinite(x) || !std::isfinite(v)) {
            return;
        }
        const long c = static_cast<long>(std::floor(toPixel(x)));
        // A column closes as soon as a point falls in another one. A point that goes back to an
        // earlier column opens a new bin instead of joining the old one, so the thinning works
        // best when x does not jump about.
        if (c != column) {
            open.flushInto(points);
            column = c;
        }
        open.add(x, v);
    }
    // No later point pushes out the last column, so without this call the end of the curve would
    // be missing.
    void finish() { open.flushInto(points); }
};

// Stretches of the plot's x axis, merged where they touch at screen resolution.
struct Band {
    // Both ends are SVG pixels, already widened by half a frame, unlike the axis positions held in
    // Series.
    double x0;
    double x1;
    bool away;
};

// The horizontal scale of a run and the drawing that depends on it. It keeps references to the run
// and the summary, so both must outlive it.
class Plot {
public:
    Plot(const RunResult& run, const Summary& summary) : run_(run), summary_(summary) {
        // One repeated or falling index anywhere moves the whole axis to call numbers, since later
        // calls would otherwise be drawn over earlier ones. Indices 10, 11, 11 are placed at 0, 1,
        // 2.
        bool increasing = true;
        for (std::size_t i = 1; i < run.calls.size(); ++i) {
            increasing = increasing && run.calls[i].frameIndex > run.calls[i - 1].frameIndex;
        }
        byFrameIndex_ = increasing;
        for (std::size_t i = 0; i < run.calls.size(); ++i) {
            xRange_.add(xOf(i));
        }
        if (!(xRange_.lo < xRange_.hi)) {
            xRange_.lo = xOf(0) - 1.0;
            xRange_.hi = xOf(0) + 1.0;
        }
    }

    // Takes a position in run.calls, not a frame index; the holds and resultCall are given in the
    // same terms.
    double xOf(std::size_t call) const {
        return byFrameIndex_ ? static_cast<double>(run_.calls[call].frameIndex) : static_cast<double>(call);
    }

    std::string xAxisLabel() const {
        return byFrameIndex_ ? "frame (frameIndex)" : "call number (the frame indices do not increase)";
    }

    // Maps the low end of the range to 84 and the high end to 1176.
    double px(double x) const { return kLeft + (x - xRange_.lo) / (xRange_.hi - xRange_.lo) * kPlotWidth; }

    // One panel at vertical offset `top`, `height` pixels tall.
    std::string panel(double top, double height, const std::string& title, const std::string& unit,
                      const std::vector<Series>& series, bool fromZero, const std::string& extra) const {
        // The scale comes from the thinned points, which loses nothing because each column keeps
        // its lowest and highest value.
        Range y;
        for (const Series& s : series) {
            for (const auto& p : s.points) {
                y.add(p.second);
            }
        }
        y.settle(fromZero);
        // SVG y grows downwards, so the value is subtracted: y.lo lies on the lower edge of the
        // panel and y.hi on the upper one.
        auto py = [&](double v) { return top + height - (v - y.lo) / (y.hi - y.lo) * height; };
        // Half the width of one step on the x axis. Over a span of 273 frames a step is 4 px, so a
        // hold reaches 2 px beyond the centres of its first and last frame and covers both whole.
        const double halfFrame = kPlotWidth / std::max(1.0, (xRange_.hi - xRange_.lo)) * 0.5;

        std::string out = "<g>\n";
        out += "<text x=\"" + svgNumber(kLeft) + "\" y=\"" + svgNumber(top - 8) + "\" class=\"panel-title\">" +
               markupEscaped(title) + "</text>\n";
        out += "<rect x=\"" + svgNumber(kLeft) + "\" y=\"" + svgNumber(top) + "\" width=\"" + svgNumber(kPlotWidth) +
               "\" height=\"" + svgNumber(height) + "\" fill=\"#ffffff\" stroke=\"none\"/>\n";
        // SVG paints in document order: the bands go in first so that the marks, the grid and the
        // curves stay visible on top of them.
        for (const Band& band : bands(halfFrame)) {
            out += "<rect class=\"" + std::string(band.away ? "held-away" : "held") + "\" x=\"" + svgNumber(band.x0) +
                   "\" y=\"" + svgNumber(top) + "\" width=\"" + svgNumber(std::max(1.0, band.x1 - band.x0)) +
                   "\" height=\"" + svgNumber(height) + "\" fill=\"" + (band.away ? kAwayColour : kHeldColour) +
                   "\"/>\n";
        }
        // A value no real column has, so the first mark is not taken for a repeat.
        long lastColumn = std::numeric_limits<long>::min();
        for (std::size_t i = 0; i < run_.calls.size(); ++i) {
            if (!run_.calls[i].accepted) {
                const double x = px(xOf(i));
                // One mark per pixel column: more would not show.
                const long column = static_cast<long>(std::floor(x));
                if (column == lastColumn) {
                    continue;
                }
                lastColumn = column;
                out += "<line class=\"lost\" x1=\"" + svgNumber(x) + "\" y1=\"" + svgNumber(top) + "\" x2=\"" +
                       svgNumber(x) + "\" y2=\"" + svgNumber(top + height) + "\" stroke=\"" + kLostColour +
                       "\" stroke-opacity=\"0.45\" stroke-width=\"1\"/>\n";
                // A triangle 9 px tall that stands on the lower edge with its tip on the line.
                out += "<path class=\"lost\" d=\"M" + svgNumber(x) + " " + svgNumber(top + height - 9) +
                       " l-4 9 h8 z\" fill=\"" + kLostColour + "\"/>\n";
            }
        }
        // ticks fills this in before the first pass of the loop, so tickLabel sees the step of the
        // axis being drawn; the x axis below overwrites it.
        double step = 1.0;
        for (const double v : ticks(y.lo, y.hi, 5, step)) {
            const double yy = py(v);
            out += "<line x1=\"" + svgNumber(kLeft) + "\" y1=\"" + svgNumber(yy) + "\" x2=\"" +
                   svgNumber(kLeft + kPlotWidth) + "\" y2=\"" + svgNumber(yy) +
                   "\" stroke=\"#000\" stroke-opacity=\"0.08\"/>\n";
            out += "<text x=\"" + svgNumber(kLeft - 6) + "\" y=\"" + svgNumber(yy + 4) + "\" text-anchor=\"end\">" +
                   tickLabel(v, step) + "</text>\n";
        }
        for (const double v : ticks(xRange_.lo, xRange_.hi, 12, step)) {
            const double xx = px(v);
            out += "<line x1=\"" + svgNumber(xx) + "\" y1=\"" + svgNumber(top) + "\" x2=\"" + svgNumber(xx) +
                   "\" y2=\"" + svgNumber(top + height) + "\" stroke=\"#000\" stroke-opacity=\"0.06\"/>\n";
            out += "<line x1=\"" + svgNumber(xx) + "\" y1=\"" + svgNumber(top + height) + "\" x2=\"" + svgNumber(xx) +
                   "\" y2=\"" + svgNumber(top + height + 4) + "\" stroke=\"#333\"/>\n";
            out += "<text x=\"" + svgNumber(xx) + "\" y=\"" + svgNumber(top + height + 16) +
                   "\" text-anchor=\"middle\">" + tickLabel(v, step) + "</text>\n";
        }
        // Each series is a single polyline, so it runs straight across calls that added no point;
        // the marks above show where frames had no subject.
        for (const Series& s : series) {
            out += "<polyline data-series=\"" + s.id + "\" fill=\"none\" stroke=\"" + s.colour + "\" stroke-width=\"" +
                   svgNumber(s.width) + "\" stroke-linejoin=\"round\"";
            if (!s.dash.empty()) {
                out += " stroke-dasharray=\"" + s.dash + "\"";
            }
            out += " points=\"";
            bool first = true;
            for (const auto& [x, v] : s.points) {
                out += (first ? "" : " ") + svgNumber(px(x)) + "," + svgNumber(py(v));
                first = false;
            }
            out += "\"/>\n";
        }
        // Goes in as ready markup, unescaped, and after the curves so that labels are not crossed
        // by them.
        out += extra;
        // The frame is drawn last and without a fill, which leaves its edge clean over bands and
        // curves.
        out += "<rect x=\"" + svgNumber(kLeft) + "\" y=\"" + svgNumber(top) + "\" width=\"" + svgNumber(kPlotWidth) +
               "\" height=\"" + svgNumber(height) + "\" fill=\"none\" stroke=\"#333\"/>\n";
        const double mid = top + height / 2;
        out += "<text transform=\"translate(" + svgNumber(22) + " " + svgNumber(mid) +
               ") rotate(-90)\" text-anchor=\"middle\">" + markupEscaped(unit) + "</text>\n";
        out += "<text x=\"" + svgNumber(kLeft + kPlotWidth) + "\" y=\"" + svgNumber(top + height + 30) +
               "\" text-anchor=\"end\" class=\"axis\">" + markupEscaped(xAxisLabel()) + "</text>\n";
        out += "</g>\n";
        return out;
    }

    // Held stretches, the away ones drawn over the others; touching stretches of a kind are one band.
    std::vector<Band> bands(double halfFrame) const {
        std::vector<Band> out;
        for (const bool away : {false, true}) {
            // Marks where this pass began, so an away band cannot be merged into the last plain
            // one. The away pass comes second and is therefore painted on top.
            const std::size_t firstOfKind = out.size();
            for (const Hold& hold : summary_.holds) {
                if (hold.walkedAway != away) {
                    continue;
                }
                const double x0 = px(xOf(hold.firstCall)) - halfFrame;
                // A hold narrower than a pixel still gets a band 1 px wide.
                const double x1 = std::max(px(xOf(hold.lastCall)) + halfFrame, x0 + 1.0);
                // Gaps of up to 1 px are closed: a band ending at 200 takes in one that starts at
                // 200.8. Only the latest band is compared, so holds merge when they come from left
                // to right.
                if (out.size() > firstOfKind && x0 <= out.back().x1 + 1.0) {
                    out.back().x1 = std::max(out.back().x1, x1);
                } else {
                    out.push_back(Band{x0, x1, away});
                }
            }
        }
        return out;
    }

    // Labels over the holds where the subject walked away, as many as fit side by side.
    std::string awayLabels(double top) const {
        std::string out;
        double freeFrom = -std::numeric_limits<double>::infinity();
        for (const Hold& hold : summary_.holds) {
            if (!hold.walkedAway) {
                continue;
            }
            const double x = (px(xOf(hold.firstCall)) + px(xOf(hold.lastCall))) / 2;
            // About 6.6 px a character at 12 px, for some 50 characters.
            constexpr double kHalfLabel = 170.0;
            // The first label that fits wins, whatever its drift. One centred at 400 takes the
            // space up to 570, so the next needs a centre of 740 or more; holds between them keep
            // their band but get no text.
            if (x - kHalfLabel < freeFrom) {
                continue;
            }
            freeFrom = x + kHalfLabel;
            char text[160];
            std::snprintf(text, sizeof text, "held %zu frames while the subject walked %.0f px away", hold.length,
                          hold.maxDrift);
            // The white outline is painted beneath the letters, which keeps them readable over
            // curves and bands. The text is fixed words and numbers, so it needs no escaping.
            out += "<text class=\"away-label\" x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(top + 16) +
                   "\" text-anchor=\"middle\" fill=\"" + kLostColour +
                   "\" font-weight=\"bold\" stroke=\"#ffffff\" stroke-width=\"4\" paint-order=\"stroke\">" + text +
                   "</text>\n";
        }
        return out;
    }

private:
    const RunResult& run_;
    const Summary& summary_;
    bool byFrameIndex_ = true;
    Range xRange_;
};

// The shape is inserted as markup and only the label is escaped. Shapes are 24 px wide and centred
// on y 0, and the text starts at 30.
std::string swatch(double x, double y, const std::string& shape, const std::string& label) {
    return "<g transform=\"translate(" + svgNumber(x) + " " + svgNumber(y) + ")\">" + shape +
           "<text x=\"30\" y=\"4\">" + markupEscaped(label) + "</text></g>\n";
}

std::string lineShape(const char* colour, double width, const std::string& dash = "") {
    return "<line x1=\"0\" y1=\"0\" x2=\"24\" y2=\"0\" stroke=\"" + std::string(colour) + "\" stroke-width=\"" +
           svgNumber(width) + "\"" + (dash.empty() ? "" : " stroke-dasharray=\"" + dash + "\"") + "/>";
}

std::string boxShape(const char* colour) {
    return "<rect x=\"0\" y=\"-7\" width=\"24\" height=\"14\" fill=\"" + std::string(colour) + "\" stroke=\"#999\"/>";
}

}  // namespace

std::string plotSvg(const Stream& stream, const RunResult& run, const Summary& summary) {
    Plot plot(run, summary);

    // Refers to the local plot, which lives until the function returns; a Series kept longer than
    // that could no longer take points.
    const std::function<double(double)> toPixel = [&plot](double x) { return plot.px(x); };
    auto series = [&toPixel](const char* id, const char* colour, double width, const char* dash) {
        // The values follow the order of the fields in Series, so a field added there has to be
        // added here as well.
        Series s{id, colour, width, dash, {}, -1, {}, toPixel};
        return s;
    };
    Series trackedX = series("tracked-x", kTrackedColour, 1.2, "");
    Series trackedY = series("tracked-y", kTrackedColour, 1.2, "");
    Series smoothedX = series("smoothed-x", kSmoothedColour, 2.2, "");
    Series smoothedY = series("smoothed-y", kSmoothedColour, 2.2, "");
    Series distance = series("distance", kDistanceColour, 1.6, "");
    Series limit = series("crop-half-width", kLimitColour, 1.0, "5 4");
    Series cropWidth = series("crop-width", kWidthColour, 1.8, "");
    Series cropHeight = series("crop-height", kHeightColour, 1.8, "");
    for (std::size_t i = 0; i < run.calls.size(); ++i) {
        const CallRecord& call = run.calls[i];
        if (call.accepted) {
            trackedX.add(plot.xOf(i), call.tracked.x);
            trackedY.add(plot.xOf(i), call.tracked.y);
        }
        if (call.output.isResultValid) {
            // A result belongs to an earlier call than the one that returned it, so it is drawn at
            // that call's position. With a delay of 10 frames and every call accepted, the result
            // from call 30 stands at call 20, right over its own tracked centre.
            const double x = plot.xOf(call.resultCall);
            const SmoothOutput& o = call.output;
            smoothedX.add(x, o.cropCenter.x);
            smoothedY.add(x, o.cropCenter.y);
            // Measured against the tracked centre of the result's own frame. Using call.tracked
            // would add the subject's movement during the delay to the distance. Offsets of 3 and
            // 4 give 5.
            distance.add(x, std::hypot(static_cast<double>(o.cropCenter.x - call.resultTracked.x),
                                       static_cast<double>(o.cropCenter.y - call.resultTracked.y)));
            limit.add(x, 0.5 * o.cropWindowWidth);
            cropWidth.add(x, o.cropWindowWidth);
            cropHeight.add(x, o.cropWindowHeight);
        }
    }
    // Goes through pointers because the originals have to be flushed: the panel calls below copy
    // the series into their lists.
    for (Series* s : {&trackedX, &trackedY, &smoothedX, &smoothedY, &distance, &limit, &cropWidth, &cropHeight}) {
        s->finish();
    }

    // The gap holds the tick labels 16 px and the axis label 30 px below one panel, and the title
    // 8 px above the next.
    const double panelGap = 62.0;
    double top = 150.0;
    std::string body;
    // The two centre panels fit their scale to the data so that small movements show; the distance
    // and size panels start at zero so that heights can be compared.
    body += plot.panel(top, 230, "Window centre, x", "x (px)", {trackedX, smoothedX}, false, "");
    top += 230 + panelGap;
    body +=
        plot.panel(top, 230, "Window centre, y (image rows, downwards)", "y (px)", {trackedY, smoothedY}, false, "");
    top += 230 + panelGap;
    body += plot.panel(top, 170, "Distance from the window centre to the tracked centre of the same frame",
                       "distance (px)", {distance, limit}, true, plot.awayLabels(top));
    top += 170 + panelGap;
    body += plot.panel(top, 170, "Crop size returned", "size (px)", {cropWidth, cropHeight}, true, "");
    // Leaves room for the last axis label and brings top to 1180, which becomes the height of the
    // document; the panels are therefore laid out before the header is written.
    top += 170 + 44;

    // This text stays in place when there are no jitter samples to report.
    char jitter[96] = "jitter n/a";
    if (summary.jitterSamples > 0) {
        std::snprintf(jitter, sizeof jitter, "jitter %.2f -> %.2f px/frame^2", summary.trackedJitter,
                      summary.smoothedJitter);
    }
    char figures[512];
    std::snprintf(figures, sizeof figures,
                  "%zu frames, %zu results, %zu without subject, %.1f %% held; %s; "
                  "window to subject mean %.1f px, max %.1f px",
                  summary.frames, summary.results, summary.withoutSubject, summary.heldPercent, jitter,
                  summary.meanDistance, summary.maxDistance);
    std::string notFinite;
    if (summary.nonFinite > 0) {
        notFinite = "; " + std::to_string(summary.nonFinite) + " results not finite, left out";
    }
    std::string engine;
    // The line describes the first engine only, even when the run used several; with none it stays
    // blank.
    if (!run.engines.empty()) {
        const EngineRecord& e = run.engines.front();
        char text[256];
        std::snprintf(text, sizeof text,
                      "delayNum %d, buffer %d frames, sigma %g, staticThres %g px, coordinate %d%s; "
                      "centres and sizes in EIS output pixels",
                      e.algoInfo.delayNum, e.bufferLen, e.tuning.sigma, static_cast<double>(e.tuning.staticThres),
                      e.tuning.outputCoordType, optInKeysOn(e.tuning).c_str());
        engine = text;
        if (!run.engines.empty() && e.tuning.outputCoordType == 1) {
            engine = text + std::string(" x EIS input/output width");
        }
    }

    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + svgNumber(kWidth) + "\" height=\"" + svgNumber(top) +
           "\" viewBox=\"0 0 " + svgNumber(kWidth) + " " + svgNumber(top) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    out += "<title>lunavel-replay: " + markupEscaped(stream.name) + "</title>\n";
    out += "<style>.panel-title{font-size:14px;font-weight:bold}.axis{fill:#444}</style>\n";
    // The background covers the whole canvas, so everything visible has to be written after it,
    // the finished panels included.
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#f7f7f7\"/>\n";
    out += "<text x=\"" + svgNumber(kLeft) +
           "\" y=\"28\" font-size=\"18\" font-weight=\"bold\">Crop window replay: " + markupEscaped(stream.name) +
           "</text>\n";
    out += "<text x=\"" + svgNumber(kLeft) + "\" y=\"48\" class=\"axis\">" + markupEscaped(engine) + "</text>\n";
    out += "<text x=\"" + svgNumber(kLeft) + "\" y=\"66\" class=\"axis\">" + markupEscaped(figures + notFinite) +
           "</text>\n";
    // Laid out by the labels' length: about 6.6 px a character at 12 px.
    const std::vector<std::vector<std::pair<std::string, std::string>>> legend = {
        {{lineShape(kTrackedColour, 1.2), "tracked centre (after mapping)"},
         {lineShape(kSmoothedColour, 2.2), "smoothed centre (returned window)"},
         {boxShape(kHeldColour), "held: window still"},
         {boxShape(kAwayColour), "held while the subject walked away"}},
        {{"<path d=\"M12 -6 l-4 9 h8 z\" fill=\"" + std::string(kLostColour) +
              "\"/><line x1=\"12\" y1=\"-8\" x2=\"12\" y2=\"8\" stroke=\"" + kLostColour +
              "\" stroke-opacity=\"0.45\"/>",
          "frame without subject"},
         {lineShape(kDistanceColour, 1.6), "window to subject distance"},
         {lineShape(kLimitColour, 1.0, "5 4"), "half the crop width"},
         {lineShape(kWidthColour, 1.8), "crop width"},
         {lineShape(kHeightColour, 1.8), "crop height"}},
    };
    double row = 92.0;
    for (const auto& entries : legend) {
        double x = kLeft;
        for (const auto& [shape, label] : entries) {
            out += swatch(x, row, shape, label);
            // Moves past the shape, the estimated text and a gap of 28: "crop width" has 10
            // characters and takes 30 + 66 + 28 = 124 px.
            x += 30.0 + 6.6 * static_cast<double>(label.size()) + 28.0;
        }
        row += 22.0;
    }
    out += body;
    out += "</svg>\n";
    return out;
}

}  // namespace lunavel::replay
