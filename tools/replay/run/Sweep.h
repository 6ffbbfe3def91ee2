// Sweeps over tuning values: every combination over every input, on all cores,
// one engine per task.
#ifndef LUNAVEL_REPLAY_SWEEP_H
#define LUNAVEL_REPLAY_SWEEP_H

#include <stdexcept>
#include <string>
#include <vector>

#include "read/Input.h"
#include "run/Runner.h"
#include "write/Summary.h"

namespace lunavel::replay {

class UsageError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// One swept name with its values, as typed.
struct SweepAxis {
    std::string name;  // a tuning key (run/TuningKeys.h) or delay
    std::vector<std::string> values;
};

// Reads "NAME=V1,V2,..." arguments; the same name twice, an unknown name or a value
// that does not suit the name is a UsageError.
std::vector<SweepAxis> parseSweep(const std::vector<std::string>& arguments);

// Every combination of the axes' values, the last axis varying fastest.
std::vector<std::vector<std::string>> combinations(const std::vector<SweepAxis>& axes);

// The base tuning file (when it loads and has its root) with the swept tuning
// values set; "smoothBufferLen" sets both of its lengths. Returns false when the
// file cannot be written.
bool writeSweepTuning(const std::string& basePath, const std::vector<SweepAxis>& axes,
                      const std::vector<std::string>& values, const std::string& path);

struct SweepRow {
    std::string input;
    std::string tuningFile;
    EngineSettings settings;
    Summary summary;
};

// Rows ordered by input, then combination. Tuning files go into `tuningFolder`.
// Progress goes to standard error when `progress` is set.
std::vector<SweepRow> runSweep(const std::vector<Stream>& inputs, const std::vector<SweepAxis>& axes,
                               const RunConfig& base, const std::string& tuningFolder, bool progress);

std::string sweepCsv(const std::vector<SweepRow>& rows);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_SWEEP_H
