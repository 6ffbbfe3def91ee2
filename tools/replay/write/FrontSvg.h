// front.svg: the trade-off the tuner resolved. Each tuning tried is a point: across, the share of held results on
// the still captures; up, the share of results with the subject outside the central half of the window on the worst
// moving capture, the figure the rule caps. The front of tunings that nothing beats on both is drawn, the rule's
// limit dashed, and the starting tuning and the recommendation are marked.
#ifndef LUNAVEL_REPLAY_FRONT_SVG_H
#define LUNAVEL_REPLAY_FRONT_SVG_H

#include <string>
#include <vector>

#include "run/Tune.h"

namespace lunavel::replay {

// The point of one trial: x held percent over the still captures, y worst outside percent over the moving ones
// (captures not marked still; all of them when every capture is still) that some tuning serves: a capture that no
// tuning meets the rule on does not decide, and would only lift every point alike.
struct FrontPoint {
    double heldPercent = 0.0;
    double outsidePercent = 0.0;
};

FrontPoint frontPoint(const Trial& trial, const std::vector<TuneCapture>& captures,
                      const std::vector<std::size_t>& unserved);

std::string frontSvg(const TuneOutcome& outcome, const std::vector<TuneCapture>& captures, const TuneRule& rule,
                     const std::string& startName);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_FRONT_SVG_H
