/*
 * Checks the float and double conversions to int32 at their edges. A plain C++ cast is undefined
 * for NaN and for values outside the range, so the function has to settle those itself.
 */
#include "common/ToInt32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(TruncateToInt32, TowardZeroSaturatingNaNToZero) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        int32_t out;
    } cases[] = {
        {1.9f, 1},
        {-1.9f, -1},
        {-0.0f, 0},
        {601.5f, 601},
        {2147483520.0f, 2147483520},  // the largest float below 2^31
        {2147483648.0f, INT32_MAX},
        {-2147483648.0f, INT32_MIN},
        {-2147483904.0f, INT32_MIN},
        {inf, INT32_MAX},
        {-inf, INT32_MIN},
        {std::nanf(""), 0},
        {-std::nanf(""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(lunavel::truncateToInt32(c.in), c.out);
    }
    // The double overload can hold fractions next to the limits: 2147483647.9 loses its fraction
    // and lands exactly on INT32_MAX.
    EXPECT_EQ(lunavel::truncateToInt32(2.9), 2);
    EXPECT_EQ(lunavel::truncateToInt32(-2.9), -2);
    EXPECT_EQ(lunavel::truncateToInt32(2147483647.9), INT32_MAX);
    EXPECT_EQ(lunavel::truncateToInt32(-2147483648.9), INT32_MIN);
    EXPECT_EQ(lunavel::truncateToInt32(1e300), INT32_MAX);
    EXPECT_EQ(lunavel::truncateToInt32(std::nan("")), 0);
}

}  // namespace
