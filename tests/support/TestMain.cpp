// The suite's main: the log stays quiet unless a test captures it.
#include <android/log.h>
#include <gtest/gtest.h>

namespace {

void discard(const __android_logger_data*, const char*) {}

}  // namespace

int main(int argc, char** argv) {
    __android_log_set_logger(discard);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
