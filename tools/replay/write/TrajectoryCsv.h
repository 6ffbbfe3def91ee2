// trajectory.csv: a stream's frame records in the tool's own CSV input format, every column written, so
// that a tracked video replays later without tracking it again.
#ifndef LUNAVEL_REPLAY_TRAJECTORY_CSV_H
#define LUNAVEL_REPLAY_TRAJECTORY_CSV_H

#include <string>

#include "read/Input.h"

namespace lunavel::replay {

// Frame events only; floats read back as the same float.
std::string trajectoryCsv(const Stream& stream);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_TRAJECTORY_CSV_H
