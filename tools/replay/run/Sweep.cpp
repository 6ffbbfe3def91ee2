#include "run/Sweep.h"

#include <tinyxml2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include "read/Numbers.h"
#include "run/TuningKeys.h"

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

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (const char c : text) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

std::string figure(double value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    return buffer;
}

std::string exactDouble(double value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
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
            throw UsageError("--sweep: unknown name \"" + axis.name + "\" (" + tuningKeyNames() + " or " +
                             kDelay + ")");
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
    tinyxml2::XMLElement* root = nullptr;
    if (!basePath.empty() && doc.LoadFile(basePath.c_str()) == tinyxml2::XML_SUCCESS) {
        root = doc.FirstChildElement("Smooth");
    }
    if (root == nullptr) {
        doc.Clear();
        root = doc.NewElement("Smooth");
        doc.InsertEndChild(root);
    }
    for (std::size_t a = 0; a < axes.size(); ++a) {
        if (const TuningKey* key = findTuningKey(axes[a].name)) {
            setTuningValue(doc, root, *key, values[a]);
        }
    }
    return doc.SaveFile(path.c_str()) == tinyxml2::XML_SUCCESS;
}

std::vector<SweepRow> runSweep(const std::vector<Stream>& inputs, const std::vector<SweepAxis>& axes,
                               const RunConfig& base, const std::string& tuningFolder, bool progress) {
    const std::vector<std::vector<std::string>> combos = combinations(axes);
    const bool tunes = std::any_of(axes.begin(), axes.end(), [](const SweepAxis& a) { return a.name != kDelay; });

    std::vector<RunConfig> configs(combos.size(), base);
    for (std::size_t c = 0; c < combos.size(); ++c) {
        for (std::size_t a = 0; a < axes.size(); ++a) {
            if (axes[a].name == kDelay) {
                int32_t delay = 0;
                readInt32(combos[c][a], delay);
                configs[c].delay = delay;
            }
        }
        if (tunes) {
            char name[32];
            std::snprintf(name, sizeof name, "tuning-%03zu.xml", c + 1);
            const std::string path = tuningFolder + name;
            if (!writeSweepTuning(base.tuningPath, axes, combos[c], path)) {
                throw RunError("cannot write the tuning file " + path);
            }
            configs[c].tuningPath = path;
        }
    }

    const std::size_t tasks = inputs.size() * combos.size();
    std::vector<SweepRow> rows(tasks);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex reportMutex;
    std::exception_ptr failure;

    auto worker = [&] {
        for (std::size_t task = next++; task < tasks; task = next++) {
            const Stream& input = inputs[task / combos.size()];
            const RunConfig& config = configs[task % combos.size()];
            try {
                const RunResult run = runStream(input, config);
                SweepRow& row = rows[task];
                row.input = input.name;
                row.tuningFile = config.tuningPath;
                row.settings = run.engines.empty() ? EngineSettings{} : run.engines.front();
                row.summary = summarize(run);
            } catch (...) {
                std::lock_guard<std::mutex> lock(reportMutex);
                if (!failure) {
                    failure = std::current_exception();
                }
            }
            const std::size_t finished = ++done;
            if (progress) {
                std::lock_guard<std::mutex> lock(reportMutex);
                std::fprintf(stderr, "\rsweep: %zu/%zu runs", finished, tasks);
                std::fflush(stderr);
            }
        }
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < std::min(cores, tasks); ++t) {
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
    return rows;
}

std::string sweepCsv(const std::vector<SweepRow>& rows) {
    std::string out =
        "input,gaussianSigma,staticThres,smoothBufferLen,delay,tuningFile,frames,results,withoutSubject,heldFrames,"
        "heldPercent,trackedJitter,smoothedJitter,jitterReductionPercent,meanDistance,maxDistance,longestHold,"
        "maxDistanceWhileHeld,heldWhileSubjectAway,holdRadius,resetOnLost,backToPreGapWindow\n";
    for (const SweepRow& row : rows) {
        const Summary& s = row.summary;
        const EngineSettings& e = row.settings;
        const std::size_t longest = s.holds.empty() ? 0 : s.holds[s.longestHold].length;
        const double drift = s.worstDrift ? s.holds[*s.worstDrift].maxDrift : 0.0;
        const bool away = std::any_of(s.holds.begin(), s.holds.end(), [](const Hold& h) { return h.walkedAway; });
        out += csvField(row.input) + "," + exactDouble(e.sigma) + "," + exactFloat(e.staticThres) + "," +
               std::to_string(e.bufferLen) + "," + std::to_string(e.delayNum) + "," + csvField(row.tuningFile) + "," +
               std::to_string(s.frames) + "," + std::to_string(s.results) + "," + std::to_string(s.withoutSubject) +
               "," + std::to_string(s.held) + "," + figure(s.heldPercent) + "," + figure(s.trackedJitter) + "," +
               figure(s.smoothedJitter) + "," + figure(s.jitterReduction) + "," + figure(s.meanDistance) + "," +
               figure(s.maxDistance) + "," + std::to_string(longest) + "," + figure(drift) + "," +
               (away ? "1" : "0") + "," + exactFloat(e.holdRadius) + "," + std::to_string(e.resetOnLost) + "," +
               std::to_string(s.preGapReturns) + "\n";
    }
    return out;
}

}  // namespace lunavel::replay
