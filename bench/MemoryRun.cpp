// lunavel-bench-memory: the heap one engine holds after 1,000 and after
// 10,000,000 frames of the steady stream, for delays 0, 2 and 7, with the
// allocations made on the way. Bounded: one pass of the frames per delay.
//
//   lunavel-bench-memory [--frames N] [--formatted]
//
// By default liblog refuses the information lines (the engine's memory does not
// depend on them and the run stays within seconds); --formatted has every line
// formatted and dropped, as in the Frame benchmarks.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "SmoothAlgo.h"
#include "support/FrameStream.h"
#include "support/HeapCounter.h"
#include "support/LogSink.h"
#include "support/Suites.h"

namespace {

// The resident set of the process in kB, from /proc (0 where there is none).
long residentKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0) {
            return std::strtol(line.c_str() + length, nullptr, 10);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t frames = 10000000;
    bool formatted = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--formatted") == 0) {
            formatted = true;
        } else {
            std::fprintf(stderr, "usage: %s [--frames N] [--formatted]\n", argv[0]);
            return 2;
        }
    }
    if (frames < 1000) {
        frames = 1000;
    }
    const lunavel::bench::DiscardingLog log(!formatted);
    // Built now, so that the stream's own storage is not taken for the engine's.
    (void)lunavel::bench::frameStream();
    std::printf("engine heap (bytes the engine holds: what destroying it gives back), log lines %s\n",
                formatted ? "formatted" : "refused");
    std::printf("%-6s %10s %12s %14s %18s %18s %10s %8s\n", "delay", "created", "1000 frames",
                (std::to_string(frames) + " frames").c_str(), "allocs after 1000", "frees after 1000", "VmRSS kB",
                "seconds");
    bool steady = true;
    for (const int32_t delayNum : lunavel::bench::kDelays) {
        const auto start = std::chrono::steady_clock::now();
        lunavel::bench::HeapCounts created;
        lunavel::bench::HeapCounts early;
        lunavel::bench::HeapCounts late;
        lunavel::bench::HeapCounts destroyed;
        long resident = 0;
        {
            SmoothHandle handle;
            const AlgoInfo algo{delayNum, 0, 0};
            if (createSmoothAlgo(&handle, &algo) != 0) {
                std::fprintf(stderr, "no engine for delay %d\n", delayNum);
                return 1;
            }
            created = lunavel::bench::heapCounts();
            lunavel::bench::feedFrames(handle, 0, 1000);
            early = lunavel::bench::heapCounts();
            lunavel::bench::feedFrames(handle, 1000, static_cast<std::size_t>(frames - 1000));
            late = lunavel::bench::heapCounts();
            resident = residentKilobytes("VmRSS:");
            handle.smooth.reset();
            destroyed = lunavel::bench::heapCounts();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const uint64_t allocations = late.allocations - early.allocations;
        const uint64_t releases = late.releases - early.releases;
        std::printf("%-6d %10" PRId64 " %12" PRId64 " %14" PRId64 " %18" PRIu64 " %18" PRIu64 " %10ld %8.1f\n",
                    delayNum, created.liveBytes - destroyed.liveBytes, early.liveBytes - destroyed.liveBytes,
                    late.liveBytes - destroyed.liveBytes, allocations, releases, resident, seconds);
        steady = steady && allocations == 0 && releases == 0 && late.liveBytes == early.liveBytes;
    }
    std::printf("malloc and free counted: %s\n",
                lunavel::bench::heapCounterSeesMalloc() ? "yes" : "no (operator new only)");
    std::printf("%s\n", steady ? "steady: no allocation, no release and no growth after the first 1000 frames"
                               : "NOT steady: the per-frame path allocated or grew");
    return steady ? 0 : 1;
}
