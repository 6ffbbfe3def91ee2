// Switches that depend on the compiler, the target and the sanitizers of the build at hand.
#ifndef LUNAVEL_COMPILER_H
#define LUNAVEL_COMPILER_H

// Set when the build runs under ThreadSanitizer, with gcc or clang.
#if defined(__SANITIZE_THREAD__)
#define LUNAVEL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LUNAVEL_THREAD_SANITIZER 1
#endif
#endif

// Set when the build runs under AddressSanitizer, with gcc or clang.
#if defined(__SANITIZE_ADDRESS__)
#define LUNAVEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUNAVEL_ADDRESS_SANITIZER 1
#endif
#endif

// For a function whose loops are chains of std::fma. The x86-64 baseline has no fused multiply-add, so
// std::fma would be a library call per product; a clone for CPUs with the instruction keeps the loops tight,
// and both round once. Not under ThreadSanitizer: the loader runs a clone resolver before its runtime is up,
// which crashes it. 64-bit Arm has the instruction in its base set.
#if defined(__x86_64__) && defined(__GLIBC__) && !defined(LUNAVEL_THREAD_SANITIZER)
#define LUNAVEL_FMA_CLONES __attribute__((target_clones("fma", "default")))
#else
#define LUNAVEL_FMA_CLONES
#endif

#endif  // LUNAVEL_COMPILER_H
