// The one pool of worker threads that sweeps and the tuner run their engines on.
#ifndef LUNAVEL_REPLAY_WORKER_POOL_H
#define LUNAVEL_REPLAY_WORKER_POOL_H

#include <cstddef>
#include <cstdint>
#include <functional>

namespace lunavel::replay {

struct PoolWork {
    uint64_t tasks = 0;
    // At most this many threads, the calling one among them; 0: one per core.
    std::size_t threads = 0;
    // A task starts only while fewer than this many tasks before it are undelivered, so that what waits for
    // delivery stays bounded.
    uint64_t ahead = UINT64_MAX;
    // Runs task I, on any of the threads, several at a time. Tasks start in ascending order.
    std::function<void(uint64_t)> run;
    // Called for each task after its run, in the order of the tasks, one call at a time; may be empty.
    std::function<void(uint64_t)> deliver;
};

// The threads a pool of THREADS would use for TASKS tasks.
std::size_t poolThreads(std::size_t threads, uint64_t tasks);

// Runs every task and delivers it. After a task or a delivery throws, no task starts; the first exception is
// rethrown once the running tasks are done.
void runPool(const PoolWork& work);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_WORKER_POOL_H
