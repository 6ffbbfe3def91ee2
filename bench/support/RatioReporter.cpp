/*
 * Prints the normal console report as runs arrive and gathers the side-by-side runs for a table at
 * the end. ReportRuns filters the runs and keeps one row per case in rows_, while order_ remembers
 * when each case was first seen, since the map sorts by name. Finalize prints the rows in that
 * order.
 */
#include "support/RatioReporter.h"

#include <cstdio>
#include <ostream>

namespace lunavel::bench {

namespace {

const std::string kSuffix = "/side-by-side";

double counter(const benchmark::BenchmarkReporter::Run& run, const char* name) {
    const auto found = run.counters.find(name);
    return found == run.counters.end() ? 0.0 : found->second.value;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& reports) {
    benchmark::ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Failed runs and aggregates other than the median, such as the mean, never reach the
        // table.
        if (run.error_occurred || (run.run_type == Run::RT_Aggregate && !median)) {
            continue;
        }
        const std::string name = run.run_name.str();
        if (name.size() < kSuffix.size() || name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
            continue;
        }
        // "foo/side-by-side" becomes "foo". Single runs and their median share this key.
        const std::string key = name.substr(0, name.size() - kSuffix.size());
        if (rows_.count(key) == 0) {
            order_.push_back(key);
        }
        Row& row = rows_[key];
        // A median, once there, wins over the single repetitions.
        if (median || !row.median) {
            // Later single runs overwrite earlier ones until a median arrives. The ratio is a
            // counter of its own, so its median need not equal the quotient of the other two.
            row = Row{counter(run, "engine_ns"), counter(run, "floor_ns"), counter(run, "ratio"), median};
        }
    }
}

void RatioReporter::Finalize() {
    std::ostream& out = GetOutputStream();
    if (!order_.empty()) {
        char line[200];
        out << "\nOne frame through the exported function against its log floor, run side by side\n"
            << "(ns per frame" << (rows_[order_.front()].median ? ", medians of the repetitions" : "") << ")\n";
        std::snprintf(line, sizeof line, "%-32s %10s %10s %8s %8s\n", "case", "engine", "floor", "ratio", "target");
        out << line;
        for (const std::string& key : order_) {
            const Row& row = rows_[key];
            // A ratio of 1.2 meets the target if the key contains "lines:refused" and misses it
            // otherwise.
            const double target = key.find("lines:refused") != std::string::npos ? 1.5 : 1.05;
            std::snprintf(line, sizeof line, "%-32s %10.1f %10.1f %8.3f %8.2f  %s\n", key.c_str(), row.engineNs,
                          row.floorNs, row.ratio, target, row.ratio <= target ? "met" : "NOT met");
            out << line;
        }
        out.flush();
    }
    benchmark::ConsoleReporter::Finalize();
}

}  // namespace lunavel::bench
