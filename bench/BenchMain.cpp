// The benchmark suite's entry point: the usual Google Benchmark flags, the
// console report, and the engine / floor table at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "support/RatioReporter.h"
#include "support/Suites.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    lunavel::bench::registerFrameBenchmarks();
    lunavel::bench::registerPartBenchmarks();
    lunavel::bench::registerHeapBenchmarks();
    lunavel::bench::registerRecorderBenchmarks();
    lunavel::bench::registerHoldBenchmarks();
    lunavel::bench::registerTrendBenchmarks();
    // Colour only on a terminal, so that a saved report stays plain text.
    lunavel::bench::RatioReporter reporter(isatty(STDOUT_FILENO) != 0 ? benchmark::ConsoleReporter::OO_ColorTabular
                                                                      : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
