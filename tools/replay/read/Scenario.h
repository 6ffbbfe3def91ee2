// The built-in stream: a synthetic subject that stands with tracker jitter, walks,
// stops, turns, is lost for a few frames, comes back, drifts away slowly while
// the window holds, and finally walks off. The same frames on every run.
#ifndef LUNAVEL_REPLAY_SCENARIO_H
#define LUNAVEL_REPLAY_SCENARIO_H

#include "read/Input.h"

namespace lunavel::replay {

// Positions follow the tracking size in `geometry`; the EIS sizes are used as given.
// Coordinates lie on a 1/32 pixel grid, so that the library's six-decimal log of
// the stream reads back exactly.
Stream builtInScenario(const Geometry& geometry);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_SCENARIO_H
