// The console report, followed by the table of engine call against log floor.
#ifndef LUNAVEL_BENCH_RATIO_REPORTER_H
#define LUNAVEL_BENCH_RATIO_REPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace lunavel::bench {

// Collects the runs named "<case>/side-by-side" and prints, once the suite is done, their
// counters engine_ns, floor_ns and ratio against the target for the case. With repetitions
// the median is used, else the single run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

private:
    struct Row {
        double engineNs = 0.0;
        double floorNs = 0.0;
        double ratio = 0.0;
        bool median = false;
    };
    std::map<std::string, Row> rows_;
    std::vector<std::string> order_;
};

}  // namespace lunavel::bench

#endif  // LUNAVEL_BENCH_RATIO_REPORTER_H
