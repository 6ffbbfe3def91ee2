/*
 * Takes the place of the process's allocation functions and keeps three global tallies that
 * heapCounts reads. Each entry point gets its block from the C library and reports it through
 * noteAllocation or noteRelease, which ignore null. On glibc the C functions are replaced too, and
 * both they and the operators go down to the __libc_ functions; elsewhere the operators sit on the
 * ordinary malloc and free. A new entry point must report a block exactly once, on whichever path
 * it takes.
 */
#include "support/HeapCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <malloc.h>
#endif

namespace {

// Constant-initialised, so allocations made while other statics are being set up are counted as
// well. Relaxed order is enough, since these values guard no other data.
std::atomic<uint64_t> gAllocations{0};
std::atomic<uint64_t> gReleases{0};
std::atomic<int64_t> gLiveBytes{0};

// The allocator's own size for the block, which can exceed the size asked for. Off Linux it is 0,
// so gLiveBytes stays at 0 while the two counts still move.
int64_t usableBytes(void* block) {
#if defined(__linux__)
    return static_cast<int64_t>(malloc_usable_size(block));
#else
    (void)block;
    return 0;
#endif
}

void noteAllocation(void* block) {
    if (block != nullptr) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
        gLiveBytes.fetch_add(usableBytes(block), std::memory_order_relaxed);
    }
}

// Must run before the block is freed, because the size can only be asked of a live block.
void noteRelease(void* block) {
    if (block != nullptr) {
        gReleases.fetch_add(1, std::memory_order_relaxed);
        gLiveBytes.fetch_sub(usableBytes(block), std::memory_order_relaxed);
    }
}

}  // namespace

#if defined(__GLIBC__)

// glibc's own entry points, which its malloc and free are aliases of.
extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* block, std::size_t size) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
void __libc_free(void* block) noexcept;
}

namespace {

// These three go past the malloc and free replaced below. The operators do their own counting, so
// going through the replacements would count each block twice.
void* rawAllocate(std::size_t size) { return __libc_malloc(size); }
void* rawAllocateAligned(std::size_t alignment, std::size_t size) { return __libc_memalign(alignment, size); }
void rawRelease(void* block) { __libc_free(block); }

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
    void* block = __libc_malloc(size);
    noteAllocation(block);
    return block;
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    void* block = __libc_calloc(count, size);
    noteAllocation(block);
    return block;
}

// A successful resize counts as one release and one allocation, even if the block did not move.
// Growing from 24 to 40 usable bytes adds 16 to gLiveBytes.
void* realloc(void* block, std::size_t size) noexcept {
    if (block == nullptr) {
        return malloc(size);
    }
    // Read now, as the old block may be gone after the call.
    const int64_t oldBytes = usableBytes(block);
    void* moved = __libc_realloc(block, size);
    if (moved == nullptr && size != 0) {
        return nullptr;  // the old block stays as it was
    }
    // Size 0 with a null result also gets here: glibc has freed the block, so the release is
    // counted and noteAllocation skips the null.
    gReleases.fetch_add(1, std::memory_order_relaxed);
    gLiveBytes.fetch_sub(oldBytes, std::memory_order_relaxed);
    noteAllocation(moved);
    return moved;
}

void free(void* block) noexcept {
    noteRelease(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    void* block = __libc_memalign(alignment, size);
    noteAllocation(block);
    return block;
}

// Counted once, inside memalign.
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept {
    // Accepts powers of two no smaller than a pointer. An alignment of 24 fails since 24 & 23 is
    // 16, and 0 fails the first test. *result is written only on success.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
        return 22;  // EINVAL
    }
    void* block = memalign(alignment, size);
    if (block == nullptr) {
        return 12;  // ENOMEM
    }
    *result = block;
    return 0;
}

}  // extern "C"

#else

namespace {

void* rawAllocate(std::size_t size) { return std::malloc(size); }
// Rounds the size up: 20 bytes at alignment 16 become (20 + 15) / 16 * 16 = 32.
void* rawAllocateAligned(std::size_t alignment, std::size_t size) {
    // aligned_alloc wants a size that is a multiple of the alignment.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void rawRelease(void* block) { std::free(block); }

}  // namespace

#endif

namespace {

// Size 0 is raised to 1 so that a successful call yields a real block. Failure comes back as null,
// and the caller decides between throwing and returning it.
void* countedNew(std::size_t size) {
    void* block = rawAllocate(size == 0 ? 1 : size);
    noteAllocation(block);
    return block;
}

void* countedNewAligned(std::size_t size, std::align_val_t alignment) {
    void* block = rawAllocateAligned(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
    noteAllocation(block);
    return block;
}

// The size is taken off the tally first, while the block is still valid; null passes through both
// calls without effect.
void countedDelete(void* block) {
    noteRelease(block);
    rawRelease(block);
}

}  // namespace

// The throwing forms may not return null, so failure becomes bad_alloc here; the array form
// inherits this by forwarding.
void* operator new(std::size_t size) {
    void* block = countedNew(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedNew(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedNew(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    void* block = countedNewAligned(size, alignment);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return countedNewAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return countedNewAligned(size, alignment);
}

// Every form ends in the same release. The size and alignment arguments can be ignored because
// free finds a block's extent itself and also takes aligned blocks.
void operator delete(void* block) noexcept { countedDelete(block); }
void operator delete[](void* block) noexcept { countedDelete(block); }
void operator delete(void* block, std::size_t) noexcept { countedDelete(block); }
void operator delete[](void* block, std::size_t) noexcept { countedDelete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { countedDelete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { countedDelete(block); }
void operator delete(void* block, std::align_val_t) noexcept { countedDelete(block); }
void operator delete[](void* block, std::align_val_t) noexcept { countedDelete(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { countedDelete(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { countedDelete(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { countedDelete(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { countedDelete(block); }

namespace lunavel::bench {

// The three loads are separate, so allocations on other threads in between can leave the values
// slightly out of step.
HeapCounts heapCounts() {
    HeapCounts counts;
    counts.allocations = gAllocations.load(std::memory_order_relaxed);
    counts.releases = gReleases.load(std::memory_order_relaxed);
    counts.liveBytes = gLiveBytes.load(std::memory_order_relaxed);
    return counts;
}

bool heapCounterSeesMalloc() {
#if defined(__GLIBC__)
    return true;
#else
    return false;
#endif
}

}  // namespace lunavel::bench
