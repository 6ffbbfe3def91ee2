// Sweeps over tuning values: every combination over every input, on all cores,
// one engine per task.
#ifndef LUNAVEL_REPLAY_SWEEP_H
#define LUNAVEL_REPLAY_SWEEP_H

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "read/Input.h"
#include "run/RunTuning.h"
#include "run/Runner.h"
#include "run/Summary.h"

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

// How many combinations there are, saturating at UINT64_MAX; and the one at INDEX, in the order above.
uint64_t combinationCount(const std::vector<SweepAxis>& axes);
std::vector<std::string> combinationAt(const std::vector<SweepAxis>& axes, uint64_t index);

// The most runs (inputs x combinations) a sweep makes unless --max-runs says otherwise.
inline constexpr uint64_t kDefaultMaxRuns = 10000;

// BASE with the swept tuning values set; "smoothBufferLen" sets both of its lengths.
RunTuning sweepTuning(const RunTuning& base, const std::vector<SweepAxis>& axes,
                      const std::vector<std::string>& values);

struct SweepRow {
    std::string input;
    std::string tuningFile;
    EngineRecord engine;
    Summary summary;
};

// Where a sweep's tuning files go: called with a tuning's number (0 for the first) and the tuning when the
// first run that needs it starts, it writes the file and returns its path. Throws when it cannot.
using SweepTuningWriter = std::function<std::string(uint64_t, const RunTuning&)>;

// Hands every row to ONROW as soon as it and every row before it are done, ordered by input, then combination,
// on the thread that finished it (one call at a time). Memory stays flat in the number of combinations: a
// combination is made when its run starts, and a row is kept only until the rows before it are out. A
// combination that sets a tuning key has its tuning file written through WRITETUNING when its first run
// starts, one file for the combinations that differ only in delay (the file does not hold it), and its engines
// are handed the tuning itself. Progress goes to standard error when `progress` is set. After a failed run no
// new run starts; the failure is rethrown.
void runSweep(const std::vector<Stream>& inputs, const std::vector<SweepAxis>& axes, const RunConfig& base,
              const SweepTuningWriter& writeTuning, bool progress, const std::function<void(const SweepRow&)>& onRow);
// The same, every row collected: for small sweeps.
std::vector<SweepRow> runSweep(const std::vector<Stream>& inputs, const std::vector<SweepAxis>& axes,
                               const RunConfig& base, const SweepTuningWriter& writeTuning, bool progress);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_SWEEP_H
