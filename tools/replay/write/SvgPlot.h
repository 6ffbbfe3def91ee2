// plot.svg: the tracked and the smoothed centre over frames (x and y in panels of
// their own), the distance between them, and the crop size; held stretches shaded,
// frames without a subject marked.
#ifndef LUNAVEL_REPLAY_SVG_PLOT_H
#define LUNAVEL_REPLAY_SVG_PLOT_H

#include <string>

#include "read/Input.h"
#include "run/Runner.h"
#include "run/Summary.h"

namespace lunavel::replay {

// Every series is a <polyline data-series="...">: the "smoothed-x", "smoothed-y", "distance", "crop-width" and
// "crop-height" series have one point per finite result, "tracked-x" and "tracked-y" one per accepted frame, as
// long as a pixel column of the plot holds at most four of them; a column with more keeps its first, lowest,
// highest and last point. Held stretches and frames without subject are drawn once per pixel column at most, so
// the file stays a few MB at any length.
std::string plotSvg(const Stream& stream, const RunResult& run, const Summary& summary);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_SVG_PLOT_H
