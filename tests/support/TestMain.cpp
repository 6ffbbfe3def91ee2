// The suite's main: the log stays quiet unless a test captures it.
#include <android/log.h>
#include <gtest/gtest.h>

#include "common/Compiler.h"

#if defined(LUNAVEL_ADDRESS_SANITIZER)
// An allocation that cannot be had returns null, as it does without the sanitizer, so that the tests of an engine
// too large to allocate see what a device sees. ASAN_OPTIONS, when set, is read after these and overrides them.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
#endif

namespace {

void discard(const __android_logger_data*, const char*) {}

}  // namespace

int main(int argc, char** argv) {
    __android_log_set_logger(discard);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
