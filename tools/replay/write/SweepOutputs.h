// What a sweep writes: sweep.csv and the tuning files its rows name.
#ifndef LUNAVEL_REPLAY_SWEEP_OUTPUTS_H
#define LUNAVEL_REPLAY_SWEEP_OUTPUTS_H

#include <string>
#include <vector>

#include "run/Sweep.h"

namespace lunavel::replay {

// sweep.csv: its header line, one row's line, and the whole table. A swept tuning key that has no column of its
// own among the first ones gets one at the end, in the order of AXES, with the value in force.
std::string sweepCsvHeader(const std::vector<SweepAxis>& axes = {});
std::string sweepCsvRow(const SweepRow& row, const std::vector<SweepAxis>& axes = {});
std::string sweepCsv(const std::vector<SweepRow>& rows, const std::vector<SweepAxis>& axes = {});

// Writes tuning number N as FOLDER/tuning-<N + 1, three digits or more>.xml (FOLDER with its trailing '/'), a
// file that replays the row alone with --tuning. Throws RunError when the file cannot be written.
SweepTuningWriter sweepTuningFiles(const std::string& folder);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_SWEEP_OUTPUTS_H
