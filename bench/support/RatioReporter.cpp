#include "support/RatioReporter.h"

#include <cstdio>
#include <ostream>

namespace lunavel::bench {

namespace {

const std::string kEngineSuffix = "/engine";
const std::string kFloorSuffix = "/floor";

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& reports) {
    benchmark::ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        if (run.error_occurred) {
            continue;
        }
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type == Run::RT_Aggregate && !median) {
            continue;
        }
        const std::string name = run.run_name.str();
        const bool engine = endsWith(name, kEngineSuffix);
        if (!engine && !endsWith(name, kFloorSuffix)) {
            continue;
        }
        const std::string key = name.substr(0, name.size() - (engine ? kEngineSuffix : kFloorSuffix).size());
        auto found = pairs_.find(key);
        if (found == pairs_.end()) {
            order_.push_back(key);
            found = pairs_.emplace(key, Pair{}).first;
        }
        Pair& pair = found->second;
        double& time = engine ? pair.engine : pair.floor;
        bool& isMedian = engine ? pair.engineIsMedian : pair.floorIsMedian;
        // A median, once there, wins over the single repetitions.
        if (median || !isMedian) {
            time = run.GetAdjustedCPUTime();
            isMedian = median;
        }
    }
}

void RatioReporter::Finalize() {
    std::ostream& out = GetOutputStream();
    bool header = false;
    for (const std::string& key : order_) {
        const Pair& pair = pairs_[key];
        if (pair.engine < 0.0 || pair.floor <= 0.0) {
            continue;
        }
        if (!header) {
            out << "\nEngine call against its log floor (CPU time per frame, "
                << (pair.engineIsMedian ? "median of the repetitions" : "one run") << ")\n";
            char line[160];
            std::snprintf(line, sizeof line, "%-40s %12s %12s %8s\n", "case", "engine", "floor", "ratio");
            out << line;
            header = true;
        }
        char line[160];
        std::snprintf(line, sizeof line, "%-40s %12.1f %12.1f %8.3f\n", key.c_str(), pair.engine, pair.floor,
                      pair.engine / pair.floor);
        out << line;
    }
    out.flush();
    benchmark::ConsoleReporter::Finalize();
}

}  // namespace lunavel::bench
