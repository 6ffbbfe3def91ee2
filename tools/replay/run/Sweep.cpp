#include "run/Sweep.h"

#include <tinyxml2.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "read/Numbers.h"
#include "run/TuningKeys.h"
#include "write/OutputFile.h"
#include "write/TextFormat.h"

namespace lunavel::replay {

namespace {

// The one swept name that is not a tuning key: the engine's creation value.
const char* const kDelay = "delay";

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

bool writeSweepTuning(const std::string& basePath, const std::vector<SweepAxis>& axes,
                      const std::vector<std::string>& values, const std::string& path) {
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2::XMLElement* root = loadTuningRoot(doc, basePath);
    for (std::size_t a = 0; a < axes.size(); ++a) {
        if (const TuningKey* key = findTuningKey(axes[a].name)) {
            setTuningValue(doc, root, *key, values[a]);
        }
    }
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    try {
        writeWholeFile(path, std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1)));
    } catch (const OutputError&) {
        return false;
    }
    return true;
}

uint64_t combinationCount(const std::vector<SweepAxis>& axes) {
    uint64_t count = 1;
    for (const SweepAxis& axis : axes) {
        const uint64_t n = axis.values.size();
        count = n != 0 && count > UINT64_MAX / n ? UINT64_MAX : count * n;
    }
    return count;
}

std::vector<std::string> combinationAt(const std::vector<SweepAxis>& axes, uint64_t index) {
    std::vector<std::string> values(axes.size());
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
        if (axes[a].name != kDelay) {
            index += digit * scale;
            scale *= n;
        }
    }
    return index;
}

}  // namespace

void runSweep(const std::vector<Stream>& inputs, const std::vector<SweepAxis>& axes, const RunConfig& base,
              const std::string& tuningFolder, bool progress, const std::function<void(const SweepRow&)>& onRow) {
    const uint64_t combos = combinationCount(axes);
    const bool tunes = std::any_of(axes.begin(), axes.end(), [](const SweepAxis& a) { return a.name != kDelay; });
    std::vector<SweepAxis> tuningAxes;
    for (const SweepAxis& axis : axes) {
        if (axis.name != kDelay) {
            tuningAxes.push_back(axis);
        }
    }
    const uint64_t tasks = inputs.size() * combos;
    const std::size_t threadCount =
        static_cast<std::size_t>(std::min<uint64_t>(std::max(1u, std::thread::hardware_concurrency()), tasks));
    // Rows done ahead of the next row to hand out wait here; a worker starts no task further ahead than this.
    const uint64_t window = 4 * static_cast<uint64_t>(std::max<std::size_t>(threadCount, 1));

    std::mutex mutex;
    std::condition_variable moved;
    uint64_t next = 0;
    uint64_t nextOut = 0;
    std::map<uint64_t, SweepRow> waiting;
    std::vector<char> tuningWritten(tunes ? static_cast<std::size_t>(combinationCount(tuningAxes)) : 0, 0);
    std::exception_ptr failure;

    auto tuningFor = [&](uint64_t combination, const std::vector<std::string>& values) -> std::string {
        const uint64_t index = tuningIndexOf(axes, combination);
        char name[40];
        std::snprintf(name, sizeof name, "tuning-%03llu.xml", static_cast<unsigned long long>(index + 1));
        const std::string path = tuningFolder + name;
        std::lock_guard<std::mutex> lock(mutex);
        if (tuningWritten[static_cast<std::size_t>(index)] == 0) {
            if (!writeSweepTuning(base.tuningPath, axes, values, path)) {
                throw RunError("cannot write the tuning file " + path);
            }
            tuningWritten[static_cast<std::size_t>(index)] = 1;
        }
        return path;
    };

    auto worker = [&] {
        while (true) {
            uint64_t task = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                moved.wait(lock, [&] { return failure || next >= tasks || next < nextOut + window; });
                if (failure || next >= tasks) {
                    return;
                }
                task = next++;
            }
            try {
                const Stream& input = inputs[static_cast<std::size_t>(task / combos)];
                const uint64_t combination = task % combos;
                const std::vector<std::string> values = combinationAt(axes, combination);
                RunConfig config = base;
                for (std::size_t a = 0; a < axes.size(); ++a) {
                    if (axes[a].name == kDelay) {
                        int32_t delay = 0;
                        readInt32(values[a], delay);
                        config.delay = delay;
                    }
                }
                if (tunes) {
                    config.tuningPath = tuningFor(combination, values);
                }
                const RunResult run = runStream(input, config);
                SweepRow row;
                row.input = input.name;
                row.tuningFile = config.tuningPath;
                row.settings = run.engines.empty() ? EngineSettings{} : run.engines.front();
                row.summary = summarize(run);

                std::lock_guard<std::mutex> lock(mutex);
                waiting.emplace(task, std::move(row));
                while (!failure && !waiting.empty() && waiting.begin()->first == nextOut) {
                    onRow(waiting.begin()->second);
                    waiting.erase(waiting.begin());
                    ++nextOut;
                    if (progress) {
                        std::fprintf(stderr, "\rsweep: %llu/%llu runs", static_cast<unsigned long long>(nextOut),
                                     static_cast<unsigned long long>(tasks));
                        std::fflush(stderr);
                    }
                }
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!failure) {
                    failure = std::current_exception();
                }
            }
            moved.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < threadCount; ++t) {
        threads.emplace_back(worker);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (progress) {
        std::fprintf(stderr, "\n");
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

std::vector<SweepRow> runSweep(const std::vector<Stream>& inputs, const std::vector<SweepAxis>& axes,
                               const RunConfig& base, const std::string& tuningFolder, bool progress) {
    std::vector<SweepRow> rows;
    runSweep(inputs, axes, base, tuningFolder, progress, [&rows](const SweepRow& row) { rows.push_back(row); });
    return rows;
}

std::string sweepCsvHeader() {
    return "input,gaussianSigma,staticThres,smoothBufferLen,delay,tuningFile,frames,results,withoutSubject,"
           "heldFrames,heldPercent,trackedJitter,smoothedJitter,jitterReductionPercent,meanDistance,maxDistance,"
           "longestHold,maxDistanceWhileHeld,heldWhileSubjectAway,holdRadius,resetOnLost,backToPreGapWindow,"
           "nonFiniteResults\n";
}

std::string sweepCsvRow(const SweepRow& row) {
    const Summary& s = row.summary;
    const EngineSettings& e = row.settings;
    const std::size_t longest = s.holds.empty() ? 0 : s.holds[s.longestHold].length;
    const double drift = s.worstDrift ? s.holds[*s.worstDrift].maxDrift : 0.0;
    const bool away = std::any_of(s.holds.begin(), s.holds.end(), [](const Hold& h) { return h.walkedAway; });
    return csvField(row.input) + "," + exactDouble(e.sigma) + "," + exactFloat(e.staticThres) + "," +
           std::to_string(e.bufferLen) + "," + std::to_string(e.delayNum) + "," + csvField(row.tuningFile) + "," +
           std::to_string(s.frames) + "," + std::to_string(s.results) + "," + std::to_string(s.withoutSubject) + "," +
           std::to_string(s.held) + "," + figure(s.heldPercent) + "," + figure(s.trackedJitter) + "," +
           figure(s.smoothedJitter) + "," + figure(s.jitterReduction) + "," + figure(s.meanDistance) + "," +
           figure(s.maxDistance) + "," + std::to_string(longest) + "," + figure(drift) + "," + (away ? "1" : "0") +
           "," + exactFloat(e.holdRadius) + "," + std::to_string(e.resetOnLost) + "," +
           std::to_string(s.preGapReturns) + "," + std::to_string(s.nonFinite) + "\n";
}

std::string sweepCsv(const std::vector<SweepRow>& rows) {
    std::string out = sweepCsvHeader();
    for (const SweepRow& row : rows) {
        out += sweepCsvRow(row);
    }
    return out;
}

}  // namespace lunavel::replay
