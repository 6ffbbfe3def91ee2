/*
 * Draws the tunings tried as an SVG scatter plot: held results on the still captures across, the
 * subject's time outside the central half upwards. frontPoint() reduces each trial to one point,
 * and frontSvg() fits the axes to these points before it maps anything to pixels. Elements are
 * appended in painting order, so later ones cover earlier ones: grid, limit, points, front, start,
 * recommendation and legend. The points keep the order of the trials, which lets the trials'
 * indices be used for both.
 */
#include "write/FrontSvg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "write/TextFormat.h"

namespace lunavel::replay {

namespace {

// The margins leave a plot of 796 x 480 pixels: 900 - 80 - 24 by 600 - 56 - 64.
constexpr double kWidth = 900.0;
constexpr double kHeight = 600.0;
constexpr double kLeft = 80.0;
constexpr double kRight = 24.0;
constexpr double kTop = 56.0;
constexpr double kBottom = 64.0;

const char* const kFailColour = "#b9b9b9";
const char* const kPassColour = "#4c78a8";
const char* const kFrontColour = "#2a9d3f";
const char* const kLimitColour = "#b2182b";
const char* const kPickColour = "#e4572e";

// A round step (1, 2 or 5 times a power of ten) giving about COUNT ticks over SPAN.
double tickStep(double span, int count) {
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double unit = raw / power;
    return (unit < 1.5 ? 1.0 : unit < 3.5 ? 2.0 : unit < 7.5 ? 5.0 : 10.0) * power;
}

std::string label(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

struct Axis {
    double lo;
    double hi;
    double from;  // pixels
    double to;
    bool root;  // a square-root scale, which spreads the few percent near the rule's limit
    // On a scale from 0 to 100, 25 lies a quarter of the way along, or half way with root. Values
    // below lo are raised to lo before the root, which has no result for negatives. from may be
    // larger than to, as on the vertical axis, where pixels count downwards. hi must differ from
    // lo.
    double at(double v) const {
        const double t = root ? std::sqrt(std::max(v - lo, 0.0) / (hi - lo)) : (v - lo) / (hi - lo);
        return from + t * (to - from);
    }
};

}  // namespace

// The trial's figures must be in the order of the captures, since one index reads both. Unserved
// captures are left out of the outside figure, but still ones among them count towards the held
// share.
FrontPoint frontPoint(const Trial& trial, const std::vector<TuneCapture>& captures,
                      const std::vector<std::size_t>& unserved) {
    auto served = [&](std::size_t c) { return std::find(unserved.begin(), unserved.end(), c) == unserved.end(); };
    // Found first, because the loop below needs to know whether a served moving capture exists at
    // all.
    bool anyMoving = false;
    for (std::size_t c = 0; c < captures.size(); ++c) {
        anyMoving = anyMoving || (!captures[c].still && served(c));
    }
    std::size_t held = 0;
    std::size_t results = 0;
    FrontPoint p;
    for (std::size_t c = 0; c < captures.size(); ++c) {
        const CaptureFigures& f = trial.figures[c];
        if (captures[c].still) {
            held += f.held;
            results += f.results;
        }
        // Normally only moving captures count here. When none is served, the served still ones
        // take their place, so that the point still has a figure.
        if (served(c) && (!captures[c].still || !anyMoving)) {
            p.outsidePercent = std::max(p.outsidePercent, 100.0 - f.insidePercent);
        }
    }
    // The share is taken over all still results together, not averaged per capture: 10 of 100 and
    // 90 of 300 give 25 %, not 20 %. Without still results it is 0.
    p.heldPercent = results > 0 ? 100.0 * static_cast<double>(held) / static_cast<double>(results) : 0.0;
    return p;
}

std::string frontSvg(const TuneOutcome& outcome, const std::vector<TuneCapture>& captures, const TuneRule& rule,
                     const std::string& startName) {
    std::vector<FrontPoint> points;
    const std::vector<std::size_t>& unserved = outcome.unsatisfiable;
    // The bounds start reversed so that the first point sets both. yHi starts at the rule's limit,
    // which keeps the limit's line inside the plot even when every point lies below it.
    double xLo = 100.0;
    double xHi = 0.0;
    double yHi = 100.0 - rule.minInsidePercent;
    for (const Trial& t : outcome.trials) {
        points.push_back(frontPoint(t, captures, unserved));
        xLo = std::min(xLo, points.back().heldPercent);
        xHi = std::max(xHi, points.back().heldPercent);
        yHi = std::max(yHi, points.back().outsidePercent);
    }
    // Held shares from 41.3 to 58.9 give a step of 2 and an axis from 40 to 60. The minimum span
    // of 1 keeps tickStep() away from 0 when all points hold the same share.
    const double xStep = tickStep(std::max(xHi - xLo, 1.0), 8);
    xLo = std::floor(xLo / xStep) * xStep;
    // At least one step wide, since equal bounds would make the axis divide by 0.
    xHi = std::max(std::ceil(xHi / xStep) * xStep, xLo + xStep);
    std::vector<double> yTicks;
    for (const double v : {0.0, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0}) {
        // Ticks are added until one reaches yHi, and that one becomes the top: for 7 they run 0,
        // 0.5, 1, 2, 5, 10.
        if (yTicks.empty() || yTicks.back() < yHi) {
            yTicks.push_back(v);
        }
    }
    yHi = yTicks.back();
    const Axis x{xLo, xHi, kLeft, kWidth - kRight, false};
    // from is the bottom edge and to the top, so larger values are drawn higher.
    const Axis y{0.0, yHi, kHeight - kBottom, kTop, true};

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + svgNumber(kWidth) + "\" height=\"" +
                      svgNumber(kHeight) + "\" viewBox=\"0 0 " + svgNumber(kWidth) + " " + svgNumber(kHeight) +
                      "\" font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" "
                      "fill=\"white\"/>\n";
    // The labels are joined as they are and escaped once, where the text goes into the SVG.
    std::string notServed;
    for (const std::size_t c : unserved) {
        notServed += (notServed.empty() ? "; not served (no tuning meets the rule): " : ", ") + captures[c].label;
    }
    svg += "<text x=\"" + svgNumber(kLeft) +
           "\" y=\"22\" font-size=\"15\">Held still results against the subject "
           "outside the central half, per tuning tried</text>\n";
    svg += "<text x=\"" + svgNumber(kLeft) + "\" y=\"40\" fill=\"#555\">" + std::to_string(outcome.trials.size()) +
           " tunings, lower right is better" + markupEscaped(notServed) + "</text>\n";

    // Repeated adding gathers rounding errors; the small allowance keeps the last tick from being
    // lost to them.
    for (double v = xLo; v <= xHi + xStep * 1e-9; v += xStep) {
        svg += "<line x1=\"" + svgNumber(x.at(v)) + "\" y1=\"" + svgNumber(y.from) + "\" x2=\"" + svgNumber(x.at(v)) +
               "\" y2=\"" + svgNumber(y.to) + "\" stroke=\"#eee\"/>\n<text x=\"" + svgNumber(x.at(v)) + "\" y=\"" +
               svgNumber(y.from + 16) + "\" text-anchor=\"middle\">" + label(v) + "</text>\n";
    }
    for (const double v : yTicks) {
        svg += "<line x1=\"" + svgNumber(x.from) + "\" y1=\"" + svgNumber(y.at(v)) + "\" x2=\"" + svgNumber(x.to) +
               "\" y2=\"" + svgNumber(y.at(v)) + "\" stroke=\"#eee\"/>\n<text x=\"" + svgNumber(x.from - 6) +
               "\" y=\"" + svgNumber(y.at(v) + 4) + "\" text-anchor=\"end\">" + label(v) + "</text>\n";
    }
    svg += "<rect x=\"" + svgNumber(x.from) + "\" y=\"" + svgNumber(y.to) + "\" width=\"" + svgNumber(x.to - x.from) +
           "\" height=\"" + svgNumber(y.from - y.to) + "\" fill=\"none\" stroke=\"#888\"/>\n";
    svg += "<text x=\"" + svgNumber((x.from + x.to) / 2) + "\" y=\"" + svgNumber(kHeight - 20) +
           "\" text-anchor=\"middle\">held results on the still captures, %</text>\n";
    svg += "<text transform=\"translate(20 " + svgNumber((y.from + y.to) / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">subject outside the central half, worst moving capture served, % "
           "(square-root scale)</text>\n";
    const double limit = 100.0 - rule.minInsidePercent;
    svg += "<line x1=\"" + svgNumber(x.from) + "\" y1=\"" + svgNumber(y.at(limit)) + "\" x2=\"" + svgNumber(x.to) +
           "\" y2=\"" + svgNumber(y.at(limit)) + "\" stroke=\"" + kLimitColour +
           "\" stroke-dasharray=\"6 4\"/>\n<text x=\"" + svgNumber(x.from + 6) + "\" y=\"" +
           svgNumber(y.at(limit) + 14) + "\" fill=\"" + kLimitColour + "\">rule: at most " + label(limit) +
           "% outside</text>\n";

    // Failing tunings first, so that the passing ones are drawn over them.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            // No tuning can meet the rule on the unserved captures, so failing exactly that many
            // means passing all others. With 2 unserved, 2 failures pass and 3 do not.
            const bool passes = outcome.trials[i].score.failed == unserved.size();
            if (passes != (pass == 1)) {
                continue;
            }
            svg += "<circle cx=\"" + svgNumber(x.at(points[i].heldPercent)) + "\" cy=\"" +
                   svgNumber(y.at(points[i].outsidePercent)) + "\" r=\"2.5\" fill=\"" +
                   (passes ? kPassColour : kFailColour) + "\" fill-opacity=\"0.6\"/>\n";
        }
    }

    // The front: no other tuning holds more with as little outside, or as much with less.
    std::vector<std::size_t> order(points.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Most held first, and among equals the least outside first, so that the sweep below meets the
    // best of each group before the others.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (points[a].heldPercent != points[b].heldPercent) {
            return points[a].heldPercent > points[b].heldPercent;
        }
        return points[a].outsidePercent < points[b].outsidePercent;
    });
    std::string path;
    // Going from most held to least, a point joins the front only if it lies less outside than all
    // before it. Of (60, 8), (50, 3) and (40, 5) the first two join; the third is beaten by the
    // second. Equal points join once. The huge start value lets the first point in.
    double lowest = 1e300;
    for (const std::size_t i : order) {
        if (points[i].outsidePercent < lowest) {
            lowest = points[i].outsidePercent;
            path += (path.empty() ? "M" : " L") + svgNumber(x.at(points[i].heldPercent)) + " " +
                    svgNumber(y.at(points[i].outsidePercent));
        }
    }
    if (!path.empty()) {
        svg += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + kFrontColour + "\" stroke-width=\"2\"/>\n";
    }

    // The first trial is drawn as the starting tuning, so the trials must not be empty and their
    // order matters.
    const FrontPoint start = points.front();
    svg += "<rect x=\"" + svgNumber(x.at(start.heldPercent) - 6) + "\" y=\"" +
           svgNumber(y.at(start.outsidePercent) - 6) +
           "\" width=\"12\" height=\"12\" fill=\"none\" stroke=\"black\" stroke-width=\"2\"/>\n<text x=\"" +
           svgNumber(x.at(start.heldPercent) + 10) + "\" y=\"" + svgNumber(y.at(start.outsidePercent) + 16) + "\">" +
           markupEscaped(startName) + "</text>\n";
    // recommended is an index into the trials and so into points. The diamond comes after the
    // start's square and stays visible when both fall on the same spot.
    const FrontPoint pick = points[outcome.recommended];
    const double px = x.at(pick.heldPercent);
    const double py = y.at(pick.outsidePercent);
    svg += "<path d=\"M" + svgNumber(px) + " " + svgNumber(py - 9) + " L" + svgNumber(px + 9) + " " + svgNumber(py) +
           " L" + svgNumber(px) + " " + svgNumber(py + 9) + " L" + svgNumber(px - 9) + " " + svgNumber(py) +
           " Z\" fill=\"" + kPickColour + "\" stroke=\"black\"/>\n<text x=\"" + svgNumber(px - 12) + "\" y=\"" +
           svgNumber(py - 12) + "\" text-anchor=\"end\" fill=\"" + kPickColour + "\">recommended</text>\n";

    // The group's own origin lies just inside the plot's top left corner, so the legend's
    // coordinates are relative to it and follow the margins.
    svg += "<g transform=\"translate(" + svgNumber(x.from + 10) + " " + svgNumber(y.to + 14) +
           ")\">\n"
           "<circle cx=\"4\" cy=\"0\" r=\"3\" fill=\"" +
           std::string(kPassColour) +
           "\"/><text x=\"12\" y=\"4\">meets the rule on every capture served</text>\n"
           "<circle cx=\"4\" cy=\"18\" r=\"3\" fill=\"" +
           kFailColour +
           "\"/><text x=\"12\" y=\"22\">fails one of them</text>\n"
           "<line x1=\"0\" y1=\"36\" x2=\"10\" y2=\"36\" stroke=\"" +
           kFrontColour +
           "\" stroke-width=\"2\"/><text x=\"12\" y=\"40\">best front: nothing holds more with as little "
           "outside</text>\n</g>\n";
    svg += "</svg>\n";
    return svg;
}

}  // namespace lunavel::replay
