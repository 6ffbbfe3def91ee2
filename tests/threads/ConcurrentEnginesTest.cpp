// One engine per thread, many threads at once: each thread's results must be the
// ones its stream gives when it runs alone. The streams mix moving and still
// subjects, frames without a subject, repeated frames, resets and re-creations.
#include <android/log.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "SmoothAlgo.h"

namespace {

// Eight streams are replayed one after another on the calling thread, then again with one thread
// each, and the two lists of outcomes must agree call for call. runStream takes every input from
// its StreamPlan and a generator seeded from it, and owns its handle, so a difference points to
// something the engines share. Log lines go through a process-wide hook into one atomic counter,
// which is read and zeroed after each phase, so the two phases are compared by their totals.
struct StreamPlan {
    int32_t delayNum;
    int32_t streamType;
    int32_t rotation;
    uint32_t seed;
};

// One call's outcome, floats by their bits so that NaN compares too.
struct Outcome {
    // Creation and reset calls fill in only this field and leave the others false or zero.
    int32_t ret;
    bool valid;
    int64_t frameIndex;
    uint32_t x;
    uint32_t y;
    int32_t width;
    int32_t height;

    // Comparing bits is stricter than comparing floats: 0.0 and -0.0 differ, while a NaN equals
    // one of the same bits.
    bool operator==(const Outcome& o) const {
        return ret == o.ret && valid == o.valid && frameIndex == o.frameIndex && x == o.x && y == o.y &&
               width == o.width && height == o.height;
    }
};

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

constexpr int kFrames = 3000;

std::vector<Outcome> runStream(const StreamPlan& plan) {
    std::vector<Outcome> outcomes;
    outcomes.reserve(kFrames + kFrames / 100);
    // The standard fixes this generator's sequence, so a seed gives the same frames in both
    // phases. Each frame takes four draws, each in its own statement, which keeps their order
    // fixed.
    std::mt19937 random(plan.seed);
    const AlgoInfo info{plan.delayNum, static_cast<int32_t>(plan.seed), plan.streamType};
    SmoothHandle handle;
    outcomes.push_back(Outcome{createSmoothAlgo(&handle, &info), false, 0, 0, 0, 0, 0});

    float x = 640.0f;
    float y = 360.0f;
    float vx = 3.0f;
    float vy = -2.0f;
    for (int i = 0; i < kFrames; ++i) {
        // Resets come before frames 699, 1399, 2099 and 2799.
        if (i % 700 == 699) {
            outcomes.push_back(Outcome{reset(&handle), false, 0, 0, 0, 0, 0});
        }
        // The engine is created anew on the handle already in use, before frames 1299 and 2599.
        if (i % 1300 == 1299) {
            outcomes.push_back(Outcome{createSmoothAlgo(&handle, &info), false, 0, 0, 0, 0, 0});
        }
        // Blocks of 150 frames alternate: 0 to 149 still, 150 to 299 moving, and so on.
        const bool moving = (i / 150) % 2 == 1;
        // Steps of a quarter pixel from -1 to 1. The cast to int comes before the subtraction
        // because the draw is unsigned and 0 - 4 would wrap.
        const float jitter = static_cast<float>(static_cast<int>(random() % 9) - 4) * 0.25f;
        if (moving) {
            x += vx;
            y += vy;
            if (x < 100.0f || x > 1180.0f) vx = -vx;
            if (y < 100.0f || y > 620.0f) vy = -vy;
        }

        SmoothInfo frame{};
        frame.frameIndex = 1000 * static_cast<int64_t>(plan.seed) + i;
        frame.recordStatus = random() % 10 == 0 ? 0 : 1;
        frame.eisInfo = EisInfo{1920, 1080, 1728, 972, {{jitter, 0.5f}, {0.0f, jitter}, {0.0f, 0.0f}, {-1.0f, 0.0f}}};
        frame.trackingInfo.rotation = plan.rotation;
        frame.trackingInfo.trackingInputWidth = 1280;
        frame.trackingInfo.trackingInputHeight = 720;
        frame.trackingInfo.centerPoint = Point2f{x + jitter, y - jitter};
        frame.trackingInfo.cropWindowWidth = 300 + static_cast<int32_t>(random() % 200);
        frame.trackingInfo.cropWindowHeight = 300;
        const auto kind = random() % 50;
        if (kind == 0) {
            frame.trackingInfo.centerPoint = Point2f{0.0f, 0.0f};
        } else if (kind == 1) {
            frame.trackingInfo.trackingInputWidth = 4000;  // refused mapping
        }

        // Zeroed so that a refused call is compared on defined values, not on what the stack held.
        SmoothOutput output{};
        const int32_t ret = getSmoothCropWindow(&handle, &frame, &output);
        outcomes.push_back(Outcome{ret, output.isResultValid, output.frameIndex, bitsOf(output.cropCenter.x),
                                   bitsOf(output.cropCenter.y), output.cropWindowWidth, output.cropWindowHeight});
    }
    return outcomes;
}

std::atomic<uint64_t> loggedLines{0};

// Engines on several threads may log at once, hence the atomic. Relaxed order is enough because
// the total is read after the joins.
void countLine(const __android_logger_data*, const char*) { loggedLines.fetch_add(1, std::memory_order_relaxed); }
void discardLine(const __android_logger_data*, const char*) {}

TEST(ConcurrentEngines, EachThreadGetsTheResultsOfItsStreamRunAlone) {
    constexpr int kThreads = 8;
    std::vector<StreamPlan> plans;
    for (int t = 0; t < kThreads; ++t) {
        // Plans t and t + 4 differ only in their seed.
        plans.push_back(StreamPlan{t % 4, t % 2, t % 4, static_cast<uint32_t>(17 + t)});
    }

    __android_log_set_logger(countLine);
    std::vector<std::vector<Outcome>> alone;
    for (const StreamPlan& plan : plans) {
        alone.push_back(runStream(plan));
    }
    const uint64_t linesAlone = loggedLines.exchange(0);

    // Sized before the threads start, so each one assigns its own element and the vector never
    // moves.
    std::vector<std::vector<Outcome>> together(kThreads);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop goes on changing it; the rest outlives
        // the threads, which are joined below.
        threads.emplace_back([&, t] {
            // Start together, so that the engines really overlap.
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
                std::this_thread::yield();
            }
            together[static_cast<std::size_t>(t)] = runStream(plans[static_cast<std::size_t>(t)]);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const uint64_t linesTogether = loggedLines.exchange(0);
    __android_log_set_logger(discardLine);

    EXPECT_EQ(linesTogether, linesAlone);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        const std::vector<Outcome>& expected = alone[static_cast<std::size_t>(t)];
        const std::vector<Outcome>& actual = together[static_cast<std::size_t>(t)];
        ASSERT_EQ(actual.size(), expected.size());
        std::size_t results = 0;
        std::size_t refused = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_TRUE(actual[i] == expected[i]) << "first difference at call " << i;
            results += expected[i].valid ? 1 : 0;
            refused += expected[i].ret != 0 ? 1 : 0;
        }
        // The stream did reach every path: results, and refused frames.
        EXPECT_GT(results, static_cast<std::size_t>(kFrames) * 9 / 10);
        // Without a refused call, equal lists would say nothing about the error paths.
        EXPECT_GT(refused, 0u);
    }
}

}  // namespace
