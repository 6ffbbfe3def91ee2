// lunavel-soak: one engine, ten million frames of a mixed stream (a subject that
// moves and stops, frames without a subject, repeated frames, frames whose
// mapping is refused, a reset every 10,000 frames), through the shipped library.
// Reports peak and current resident memory after the warm-up and at the end, and
// every result that is not finite. Exits 1 if memory grew or a result was not
// finite, 2 on bad arguments.
//
//   lunavel-soak [--frames N] [--delay D] [--seed S] [--quiet-log]
//
// Every log line is formatted and dropped; --quiet-log has liblog refuse the
// information lines before formatting them (faster, same engine work).
#include <android/log.h>

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "SmoothAlgo.h"

namespace {

void discard(const __android_logger_data*, const char*) {}

// A "Vm...:" field of /proc/self/status in kB; -1 where there is none.
long statusKilobytes(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) {
        return -1;
    }
    char line[256];
    long value = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, field, length) == 0) {
            value = std::strtol(line + length, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return value;
}

struct Memory {
    long peak;
    long resident;
};

Memory memoryNow() { return Memory{statusKilobytes("VmHWM:"), statusKilobytes("VmRSS:")}; }

// The frame stream: deterministic for a seed.
class Stream {
public:
    explicit Stream(uint32_t seed) : random_(seed) {}

    SmoothInfo next(uint64_t i) {
        const bool moving = (i / 300) % 3 != 0;
        if (moving) {
            x_ += vx_;
            y_ += vy_;
            if (x_ < 80.0f || x_ > 1200.0f) vx_ = -vx_;
            if (y_ < 80.0f || y_ > 640.0f) vy_ = -vy_;
        }
        const float jitter = static_cast<float>(static_cast<int>(random_() % 17) - 8) * 0.125f;
        SmoothInfo frame{};
        frame.frameIndex = static_cast<int64_t>(i);
        frame.recordStatus = random_() % 12 == 0 ? 0 : 1;
        frame.eisInfo = EisInfo{1920, 1080, 1728, 972, {{jitter, 0.5f}, {0.25f, jitter}, {0.0f, 0.0f}, {-1.0f, 0.0f}}};
        frame.trackingInfo.rotation = static_cast<int32_t>((i / 100000) % 4);
        frame.trackingInfo.trackingInputWidth = 1280;
        frame.trackingInfo.trackingInputHeight = 720;
        frame.trackingInfo.centerPoint = Point2f{x_ + jitter, y_ - jitter};
        frame.trackingInfo.cropWindowWidth = 200 + static_cast<int32_t>(random_() % 700);
        frame.trackingInfo.cropWindowHeight = 200 + static_cast<int32_t>(random_() % 500);
        switch (random_() % 64) {
            case 0: frame.trackingInfo.centerPoint = Point2f{0.0f, 0.0f}; break;  // no subject
            case 1: frame.trackingInfo.trackingInputWidth = 2560; break;          // refused mapping
            default: break;
        }
        return frame;
    }

private:
    std::mt19937 random_;
    float x_ = 640.0f;
    float y_ = 360.0f;
    float vx_ = 2.5f;
    float vy_ = -1.75f;
};

}  // namespace

int main(int argc, char** argv) {
    uint64_t frames = 10000000;
    int32_t delayNum = 2;
    uint32_t seed = 1;
    bool quietLog = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--delay") == 0 && i + 1 < argc) {
            delayNum = static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--quiet-log") == 0) {
            quietLog = true;
        } else {
            std::fprintf(stderr, "usage: %s [--frames N] [--delay D] [--seed S] [--quiet-log]\n", argv[0]);
            return 2;
        }
    }
    __android_log_set_logger(discard);
    if (quietLog) {
        __android_log_set_minimum_priority(ANDROID_LOG_WARN);
    }

    SmoothHandle handle;
    const AlgoInfo algo{delayNum, 0, 1};
    if (createSmoothAlgo(&handle, &algo) != 0) {
        std::fprintf(stderr, "no engine for delayNum %d\n", delayNum);
        return 2;
    }

    // Warm-up: past the first reset, so that every path has run once before the baseline.
    const uint64_t warmUp = frames < 20000 ? frames / 2 : 20000;
    const auto started = std::chrono::steady_clock::now();
    Stream stream(seed);
    uint64_t results = 0;
    uint64_t refused = 0;
    uint64_t nonFinite = 0;
    Memory start{};
    std::printf("lunavel-soak: %" PRIu64 " frames, delayNum %d, seed %u, log lines %s\n", frames, delayNum, seed,
                quietLog ? "refused" : "formatted");
    for (uint64_t i = 0; i < frames; ++i) {
        if (i == warmUp) {
            start = memoryNow();
            std::printf("after %" PRIu64 " frames: VmHWM %ld kB, VmRSS %ld kB\n", i, start.peak, start.resident);
            std::fflush(stdout);
        }
        if (i % 10000 == 9999 && reset(&handle) != 0) {
            std::fprintf(stderr, "reset failed at frame %" PRIu64 "\n", i);
            return 1;
        }
        const SmoothInfo frame = stream.next(i);
        SmoothOutput output{};
        const int32_t ret = getSmoothCropWindow(&handle, &frame, &output);
        if (ret != 0) {
            ++refused;
            continue;
        }
        if (!output.isResultValid) {
            continue;
        }
        ++results;
        if (!std::isfinite(output.cropCenter.x) || !std::isfinite(output.cropCenter.y)) {
            if (++nonFinite <= 10) {
                std::printf("frame %" PRIu64 ": result for frame %" PRId64 " is not finite: (%f, %f)\n", i,
                            output.frameIndex, static_cast<double>(output.cropCenter.x),
                            static_cast<double>(output.cropCenter.y));
            }
        }
    }
    const Memory end = memoryNow();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::printf("after %" PRIu64 " frames: VmHWM %ld kB, VmRSS %ld kB\n", frames, end.peak, end.resident);
    std::printf("results %" PRIu64 ", refused %" PRIu64 ", not finite %" PRIu64 ", %.1f s (%.2f us per frame)\n",
                results, refused, nonFinite, seconds, frames > 0 ? seconds * 1e6 / static_cast<double>(frames) : 0.0);
    const bool grew = end.peak > start.peak || end.resident > start.resident;
    if (grew) {
        std::printf("FAIL: memory grew after the warm-up\n");
    }
    if (nonFinite > 0) {
        std::printf("FAIL: %" PRIu64 " results were not finite\n", nonFinite);
    }
    if (!grew && nonFinite == 0) {
        std::printf("ok: no growth, every result finite\n");
    }
    return grew || nonFinite > 0 ? 1 : 0;
}
