// The native side of the live tuner's figure: what the page does for every change of a control, natively. Reads
// a capture as lunavel-replay does, then replays it with the built-in defaults and summarizes the run, RUNS times,
// and prints the median: as the tool runs it (liblog formats the engine's lines, the tool drops them), and with the
// lines refused by liblog before they are formatted, as the engine in the page refuses them. Not part of the
// tests: bench/tuner.sh runs it.
//
//   lunavel-bench-replay CAPTURE.csv [RUNS]
#include <android/log.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "read/Input.h"
#include "run/Runner.h"
#include "run/Summary.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: lunavel-bench-replay CAPTURE.csv [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    const lunavel::replay::Stream stream = lunavel::replay::loadInput(argv[1], lunavel::replay::Geometry{});
    for (const bool refused : {false, true}) {
        if (refused) {
            __android_log_set_minimum_priority(ANDROID_LOG_SILENT);
        }
        std::vector<double> ms;
        std::size_t calls = 0;
        std::size_t results = 0;
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const lunavel::replay::RunResult run = lunavel::replay::runStream(stream, lunavel::replay::RunConfig{});
            const lunavel::replay::Summary summary = lunavel::replay::summarize(run);
            const auto end = std::chrono::steady_clock::now();
            calls = run.calls.size();
            results = summary.results;
            ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("native replay and summary of %zu frames (%zu results), lines %s: median %.3f ms over %d runs\n",
                    calls, results, refused ? "refused" : "formatted", ms[ms.size() / 2], runs);
    }
    return 0;
}
