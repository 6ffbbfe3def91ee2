// Counts every heap allocation and release made by the process that links it.
//
// Linking HeapCounter.cpp replaces the global operator new and delete (every
// form) and, on glibc, malloc, calloc, realloc, free and the aligned
// allocators, forwarding to the C library. Elsewhere only operator new and
// delete are counted (countsMalloc is false).
#ifndef LUNAVEL_BENCH_HEAP_COUNTER_H
#define LUNAVEL_BENCH_HEAP_COUNTER_H

#include <cstdint>

namespace lunavel::bench {

struct HeapCounts {
    uint64_t allocations = 0;
    uint64_t releases = 0;
    // Usable bytes of the blocks still held, as the allocator reports them.
    int64_t liveBytes = 0;
};

HeapCounts heapCounts();

// True when malloc and free are counted as well as operator new and delete.
bool heapCounterSeesMalloc();

}  // namespace lunavel::bench

#endif  // LUNAVEL_BENCH_HEAP_COUNTER_H
