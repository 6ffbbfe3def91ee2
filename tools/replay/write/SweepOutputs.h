// What a sweep writes: sweep.csv and the tuning files its rows name.
#ifndef LUNAVEL_REPLAY_SWEEP_OUTPUTS_H
#define LUNAVEL_REPLAY_SWEEP_OUTPUTS_H

#include <string>
#include <vector>

#include "run/Sweep.h"

namespace lunavel::replay {

// sweep.csv: its header line, one row's line, and the whole table.
std::string sweepCsvHeader();
std::string sweepCsvRow(const SweepRow& row);
std::string sweepCsv(const std::vector<SweepRow>& rows);

// Writes tuning number N as FOLDER/tuning-<N + 1, three digits or more>.xml (FOLDER with its trailing '/'), a
// file that replays the row alone with --tuning. Throws RunError when the file cannot be written.
SweepTuningWriter sweepTuningFiles(const std::string& folder);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_SWEEP_OUTPUTS_H
