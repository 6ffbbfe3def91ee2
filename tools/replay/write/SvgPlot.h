// plot.svg: the tracked and the smoothed centre over frames (x and y in panels of
// their own), the distance between them, and the crop size; held stretches shaded,
// frames without a subject marked.
#ifndef LUNAVEL_REPLAY_SVG_PLOT_H
#define LUNAVEL_REPLAY_SVG_PLOT_H

#include <string>

#include "read/Input.h"
#include "run/Runner.h"
#include "write/Summary.h"

namespace lunavel::replay {

// Every series is a <polyline data-series="..."> with one point per value: the
// "smoothed-x", "smoothed-y", "distance", "crop-width" and "crop-height" series
// have one point per result, "tracked-x" and "tracked-y" one per accepted frame.
std::string plotSvg(const Stream& stream, const RunResult& run, const Summary& summary);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_SVG_PLOT_H
