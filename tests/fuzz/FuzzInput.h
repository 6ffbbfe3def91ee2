// Reads fuzz bytes as a stream of small decisions. An exhausted input reads as zeros,
// so every byte string decodes to some scenario and a prefix decodes to a prefix.
#ifndef LUNAVEL_TESTS_FUZZ_INPUT_H
#define LUNAVEL_TESTS_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace lunavel::fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool exhausted() const { return offset_ >= size_; }

    uint8_t byte() { return offset_ < size_ ? data_[offset_++] : uint8_t{0}; }

    // The next sizeof(T) bytes as a T, zero-filled past the end.
    template <typename T>
    T raw() {
        unsigned char bytes[sizeof(T)] = {};
        for (unsigned char& b : bytes) {
            b = byte();
        }
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    int32_t smallSigned() { return static_cast<int32_t>(static_cast<int8_t>(byte())); }

    // Sizes and codes: mostly ordinary values, often the limits of int32.
    int32_t int32(int32_t current) {
        static const int32_t kCommon[] = {1280, 720, 1920, 1080, 1728, 972, 1921, 1088, 3840, 2160, 640, 480};
        switch (byte() % 12) {
            case 0: return 0;
            case 1: return -1;
            case 2: return 1;
            case 3: return std::numeric_limits<int32_t>::min();
            case 4: return std::numeric_limits<int32_t>::max();
            case 5: return 1 << 15;
            case 6: return (1 << 15) - 1;
            case 7: return raw<int32_t>();
            case 8: return static_cast<int32_t>(raw<int16_t>());
            case 9: return kCommon[byte() % (sizeof kCommon / sizeof kCommon[0])];
            case 10: return static_cast<int32_t>(static_cast<int64_t>(current) + smallSigned());
            default: return -static_cast<int32_t>(raw<uint16_t>());
        }
    }

    // Coordinates: ordinary values, signed zeros, NaN, infinities, extremes, raw bits.
    float float32(float current) {
        switch (byte() % 14) {
            case 0: return 0.0f;
            case 1: return -0.0f;
            case 2: return std::numeric_limits<float>::quiet_NaN();
            case 3: return std::numeric_limits<float>::infinity();
            case 4: return -std::numeric_limits<float>::infinity();
            case 5: return std::numeric_limits<float>::max();
            case 6: return std::numeric_limits<float>::lowest();
            case 7: return std::numeric_limits<float>::denorm_min();
            case 8: return raw<float>();
            case 9: return static_cast<float>(raw<int16_t>());
            case 10: return current + static_cast<float>(smallSigned()) * 0.25f;
            case 11: return 1e9f;
            case 12: return -1e9f;
            default: return std::numeric_limits<float>::min();
        }
    }

    int64_t int64(int64_t current) {
        switch (byte() % 6) {
            case 0: return std::numeric_limits<int64_t>::min();
            case 1: return std::numeric_limits<int64_t>::max();
            case 2: return raw<int64_t>();
            case 3: return -1;
            case 4: return current;
            default: return static_cast<int64_t>(static_cast<uint64_t>(current) + 1u);
        }
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

}  // namespace lunavel::fuzz

#endif  // LUNAVEL_TESTS_FUZZ_INPUT_H
