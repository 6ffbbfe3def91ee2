/*
 * Reads sweep arguments into axes and runs every combination of their values over every input on a
 * worker pool. A combination is a plain number whose digits, one per axis, pick the values, so
 * none has to be stored ahead of its run. runSweep numbers the tasks by input and then
 * combination, lets workers fill a ring of waiting rows, and hands the rows out in task order.
 * Tuning files are shared between workers under a lock, since combinations that differ only in
 * delay need the same one.
 */
#include "run/Sweep.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "read/Numbers.h"
#include "run/Progress.h"
#include "run/TuningKeys.h"
#include "run/WorkerPool.h"

namespace lunavel::replay {

namespace {

// The one swept name that is not a tuning key: the engine's creation value.
const char* const kDelay = "delay";

// A name that is no tuning key is judged as a delay, a whole number from 0 up that fits int32_t.
// parseSweep turns unknown names away before it asks.
bool valueSuits(const std::string& name, const std::string& text) {
    if (const TuningKey* key = findTuningKey(name)) {
        return valueSuits(*key, text);
    }
    int32_t v = 0;
    return readInt32(text, v) && v >= 0;
}

}  // namespace

std::vector<SweepAxis> parseSweep(const std::vector<std::string>& arguments) {
    std::vector<SweepAxis> axes;
    for (const std::string& argument : arguments) {
        // The first '=' ends the name, which is taken as typed; the values are trimmed further
        // down.
        const std::size_t equals = argument.find('=');
        if (equals == std::string::npos) {
            throw UsageError("--sweep wants NAME=V1,V2,...; got \"" + argument + "\"");
        }
        SweepAxis axis;
        axis.name = argument.substr(0, equals);
        if (findTuningKey(axis.name) == nullptr && axis.name != kDelay) {
            throw UsageError("--sweep: unknown name \"" + axis.name + "\" (" + tuningKeyNames() + " or " + kDelay +
                             ")");
        }
        for (const SweepAxis& other : axes) {
            if (other.name == axis.name) {
                throw UsageError("--sweep: " + axis.name + " given twice");
            }
        }
        // The added comma lets the last value end like the others: "10,20" becomes "10,20," and
        // yields 10 and 20. It also makes the loop run at least once, so an axis that gets through
        // has at least one value, which the divisions in combinationAt rely on.
        std::string rest = argument.substr(equals + 1) + ",";
        std::size_t start = 0;
        for (std::size_t comma = rest.find(','); comma != std::string::npos; comma = rest.find(',', start)) {
            const std::string value = trimmed(rest.substr(start, comma - start));
            if (!valueSuits(axis.name, value)) {
                throw UsageError("--sweep: \"" + value + "\" is not a value for " + axis.name);
            }
            axis.values.push_back(value);
            start = comma + 1;
        }
        axes.push_back(axis);
    }
    return axes;
}

std::vector<std::vector<std::string>> combinations(const std::vector<SweepAxis>& axes) {
    // Starts from one empty combination, so no axes give a single run with the base settings, as
    // combinationCount also says with its 1.
    std::vector<std::vector<std::string>> all{{}};
    for (const SweepAxis& axis : axes) {
        std::vector<std::vector<std::string>> next;
        for (const auto& partial : all) {
            for (const std::string& value : axis.values) {
                next.push_back(partial);
                next.back().push_back(value);
            }
        }
        all = next;
    }
    return all;
}

RunTuning sweepTuning(const RunTuning& base, const std::vector<SweepAxis>& axes,
                      const std::vector<std::string>& values) {
    RunTuning tuning = base;
    for (std::size_t a = 0; a < axes.size(); ++a) {
        if (const TuningKey* key = findTuningKey(axes[a].name)) {
            // One name can stand for several specs, and each of them gets the same value. An axis
            // without a key, the delay, is passed over here; runSweep sets it in the RunConfig.
            for (const TuningKeySpec* modelKey : key->specs) {
                tuning.set(*modelKey, values[a]);
            }
        }
    }
    return tuning;
}

uint64_t combinationCount(const std::vector<SweepAxis>& axes) {
    uint64_t count = 1;
    for (const SweepAxis& axis : axes) {
        const uint64_t n = axis.values.size();
        // Dividing the limit finds an overflow before the product is made. Once at UINT64_MAX the
        // count stays there for further axes with values.
        count = n != 0 && count > UINT64_MAX / n ? UINT64_MAX : count * n;
    }
    return count;
}

std::vector<std::string> combinationAt(const std::vector<SweepAxis>& axes, uint64_t index) {
    std::vector<std::string> values(axes.size());
    // Takes the digits from the last axis up, each with its axis's size as the base. For sizes 2
    // and 3, index 4 gives 4 % 3 = 1, then 4 / 3 = 1 and 1 % 2 = 1: the second value of both. An
    // axis without values would divide by zero.
    for (std::size_t a = axes.size(); a-- > 0;) {
        const uint64_t n = axes[a].values.size();
        values[a] = axes[a].values[static_cast<std::size_t>(index % n)];
        index /= n;
    }
    return values;
}

namespace {

// The tuning file a combination needs: numbered by its values of the tuning keys alone.
uint64_t tuningIndexOf(const std::vector<SweepAxis>& axes, uint64_t combination) {
    uint64_t index = 0;
    uint64_t rest = combination;
    uint64_t scale = 1;
    for (std::size_t a = axes.size(); a-- > 0;) {
        const uint64_t n = axes[a].values.size();
        const uint64_t digit = rest % n;
        rest /= n;
        // The delay's digit is taken off rest like the others but adds nothing to the index. With
        // a key of 2 values followed by a delay of 3, combinations 3, 4 and 5 all get index 1.
        if (axes[a].name != kDelay) {
            index += digit * scale;
            scale *= n;
        }
    }
    return index;
}

}  // namespace

void runSweep(const std::vector<Stream>& inputs, const std::vector<SweepAxis>& axes, const RunConfig& base,
              const SweepTuningWriter& writeTuning, bool progress, const std::function<void(const SweepRow&)>& onRow) {
    const uint64_t combos = combinationCount(axes);
    const bool tunes = std::any_of(axes.begin(), axes.end(), [](const SweepAxis& a) { return a.name != kDelay; });
    PoolWork work;
    work.tasks = inputs.size() * combos;
    // Rows done ahead of the next row to hand out wait here; a worker starts no task further ahead than this.
    work.ahead = 4 * static_cast<uint64_t>(poolThreads(0, work.tasks));
    // Task t uses slot t % size, so with 32 slots tasks 5 and 37 share one. The limit in
    // work.ahead keeps the later task from overwriting a row not yet handed out; raising it
    // without enlarging the ring would break that.
    std::vector<SweepRow> waiting(static_cast<std::size_t>(std::min(work.ahead, std::max<uint64_t>(work.tasks, 1))));

    std::mutex mutex;
    std::map<uint64_t, std::string> tuningFiles;  // by tuning number, once written
    auto tuningFor = [&](uint64_t combination, const RunTuning& tuning) -> std::string {
        const uint64_t index = tuningIndexOf(axes, combination);
        // Held while the file is written, so a second worker needing the same tuning waits for the
        // path instead of writing the file again. If the writer throws, nothing is entered in the
        // map.
        std::lock_guard<std::mutex> lock(mutex);
        auto written = tuningFiles.find(index);
        if (written == tuningFiles.end()) {
            written = tuningFiles.emplace(index, writeTuning(index, tuning)).first;
        }
        return written->second;
    };

    Progress shown("sweep", "runs", static_cast<int64_t>(work.tasks), progress);
    work.run = [&](uint64_t task) {
        // With 2 inputs and 6 combinations, task 8 is combination 2 of the second input.
        const Stream& input = inputs[static_cast<std::size_t>(task / combos)];
        const uint64_t combination = task % combos;
        const std::vector<std::string> values = combinationAt(axes, combination);
        RunConfig config = base;
        for (std::size_t a = 0; a < axes.size(); ++a) {
            if (axes[a].name == kDelay) {
                int32_t delay = 0;
                readInt32(values[a], delay);
                // Setting the optional, even to 0, takes the place of the log's creation value,
                // which applies only while it is unset.
                config.delay = delay;
            }
        }
        // When delay alone is swept, no file is written and the base tuning keeps its own path.
        if (tunes) {
            config.tuning = sweepTuning(base.tuning, axes, values);
            config.tuning.setPath(tuningFor(combination, config.tuning));
        }
        config.frameLines = false;
        const RunFigures run = runForFigures(input, config);
        // The slot may still hold an older row, so every field is assigned. A run that built
        // several engines is shown by its first.
        SweepRow& row = waiting[static_cast<std::size_t>(task % waiting.size())];
        row.input = input.name;
        row.tuningFile = config.tuning.path();
        row.engine = run.engines.empty() ? EngineRecord{} : run.engines.front();
        row.summary = run.summary;
    };
    work.deliver = [&](uint64_t task) {
        // The row is lent by reference and its slot is used again later, so a receiver that wants
        // to keep it must copy it.
        onRow(waiting[static_cast<std::size_t>(task % waiting.size())]);
        shown.update(static_cast<int64_t>(task + 1));
    };
    // The two callbacks refer to locals of this function, so these must outlive the pool's work. A
    // failure rethrown here skips finish.
    runPool(work);
    shown.finish();
}

std::vector<SweepRow> runSweep(const std::vector<Stream>& inputs, const std::vector<SweepAxis>& axes,
                               const RunConfig& base, const SweepTuningWriter& writeTuning, bool progress) {
    std::vector<SweepRow> rows;
    // push_back copies the row out of its slot and needs no lock, as rows are handed over one at a
    // time.
    runSweep(inputs, axes, base, writeTuning, progress, [&rows](const SweepRow& row) { rows.push_back(row); });
    return rows;
}

}  // namespace lunavel::replay
