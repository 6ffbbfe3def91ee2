// Float to int32 as the 64-bit Arm conversion does it: toward zero, saturating
// at the int32 limits, NaN to 0. A plain cast is undefined for such values.
#ifndef LUNAVEL_TO_INT32_H
#define LUNAVEL_TO_INT32_H

#include <cstdint>

namespace lunavel {

inline int32_t truncateToInt32(float value) {
    if (!(value == value)) {
        return 0;
    }
    // 2^31 is exactly representable; every float below it truncates into range.
    if (value >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

inline int32_t truncateToInt32(double value) {
    if (!(value == value)) {
        return 0;
    }
    if (value >= 2147483648.0) {
        return INT32_MAX;
    }
    if (value <= -2147483649.0) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

}  // namespace lunavel

#endif  // LUNAVEL_TO_INT32_H
