/*
 * Runs numbered tasks on the calling thread and its helpers, and delivers the finished ones in
 * ascending order. Each thread takes the next number under one mutex, runs the task unlocked, then
 * marks it done and, with the lock held again, delivers the unbroken run of done tasks at the
 * front. The counters, the done flags and the first exception are shared under that mutex.
 */
#include "run/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace lunavel::replay {

std::size_t poolThreads(std::size_t threads, uint64_t tasks) {
    // The count of cores may come back as 0 when unknown, hence the floor of 1.
    const std::size_t wanted = threads > 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
    // 8 wanted threads for 3 tasks give 3; 0 tasks still give 1, the caller.
    return static_cast<std::size_t>(std::max<uint64_t>(1, std::min<uint64_t>(wanted, tasks)));
}

void runPool(const PoolWork& work) {
    std::mutex mutex;
    std::condition_variable moved;
    uint64_t next = 0;       // the next task to start
    uint64_t delivered = 0;  // tasks delivered
    std::deque<bool> done;   // by task - delivered, for the tasks started and not yet delivered
    std::exception_ptr failure;

    auto fail = [&](std::exception_ptr error) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!failure) {
            failure = error;
        }
    };
    auto worker = [&] {
        while (true) {
            uint64_t task = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // With ahead 4 and 2 delivered, tasks 2 to 5 may start and task 6 waits.
                moved.wait(lock, [&] { return failure || next >= work.tasks || next - delivered < work.ahead; });
                if (failure || next >= work.tasks) {
                    return;
                }
                task = next++;
                done.push_back(false);
            }
            try {
                work.run(task);
                std::lock_guard<std::mutex> lock(mutex);
                // Task 7 with 5 delivered is at index 2.
                done[static_cast<std::size_t>(task - delivered)] = true;
                // Whoever finishes the task next in line delivers it and every finished one after it.
                while (!failure && !done.empty() && done.front()) {
                    if (work.deliver) {
                        work.deliver(delivered);
                    }
                    done.pop_front();
                    ++delivered;
                }
            } catch (...) {
                // Unwinding has released the lock taken in the try block, so fail can lock the
                // mutex again.
                fail(std::current_exception());
            }
            moved.notify_all();
        }
    };
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread is a worker too.
    for (std::size_t t = 1; t < poolThreads(work.threads, work.tasks); ++t) {
        threads.emplace_back(worker);
    }
    worker();
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace lunavel::replay
