// The console report, followed by a table of engine call / log floor per delay.
#ifndef LUNAVEL_BENCH_RATIO_REPORTER_H
#define LUNAVEL_BENCH_RATIO_REPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace lunavel::bench {

// Pairs every run named "<case>/engine" with the run named "<case>/floor" and prints, once
// the suite is done, their CPU times per frame and the ratio. With repetitions the median
// is used, else the single run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

private:
    struct Pair {
        double engine = -1.0;
        double floor = -1.0;
        bool engineIsMedian = false;
        bool floorIsMedian = false;
    };
    std::map<std::string, Pair> pairs_;
    std::vector<std::string> order_;
};

}  // namespace lunavel::bench

#endif  // LUNAVEL_BENCH_RATIO_REPORTER_H
