// The two fuzzed scenarios, shared by the libFuzzer targets and the replay test:
// bytes decode into calls, and every call's outcome is checked against the contract.
// Each returns an empty string when the contract held, else what broke, and where.
#ifndef LUNAVEL_TESTS_FUZZ_SCENARIOS_H
#define LUNAVEL_TESTS_FUZZ_SCENARIOS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "SmoothAlgo.h"

namespace lunavel::fuzz {

// The decoder's delays stay at or below this: a huge delay legitimately builds a
// buffer and a kernel as large as it asks for.
inline constexpr int32_t kLargestFuzzedDelay = 16;

// Tuned buffer lengths above this are skipped by the tuning scenario: the engine
// builds what the tuning asks for (2^31 frames would be an allocation of hundreds
// of GB and a kernel logged line by line), so they say nothing about robustness.
inline constexpr int64_t kLargestFuzzedBufferLength = 4096;

// A frame that every stage takes as it comes: tracking 1280x720, EIS input
// 1920x1080, EIS output 1728x972, subject in the middle, small corner offsets.
SmoothInfo saneFrame(int64_t frameIndex);

// "Sane" is deliberately narrow: every size positive and below 2^15, the tracking
// input no larger than the EIS input, the centre finite and within 2^15, the corner
// offsets finite and within 2^12. Crop sizes and rotation codes are free: every
// value of them has a defined, finite outcome. Results over sane frames only (since
// the filter's state was last reset) must be finite.
bool isSane(const SmoothInfo& frame);

// Bytes -> createSmoothAlgo / getSmoothCropWindow / reset through the exported
// functions, with null handles, null records, invalid and repeated frames,
// re-creation and dropped engines.
std::string runBoundaryScenario(const uint8_t* data, std::size_t size);

// Bytes -> the tuning file at tuningPath; engines with and without a delay are
// built from it and fed a short mixed stream. Returns "" also for a skipped input.
std::string runTuningScenario(const uint8_t* data, std::size_t size, const std::string& tuningPath);

// True when the tuning scenario would skip this file (its tuned buffer length for
// the given delay exceeds kLargestFuzzedBufferLength).
bool tuningIsSkipped(const std::string& tuningPath, int32_t delayNum);

}  // namespace lunavel::fuzz

#endif  // LUNAVEL_TESTS_FUZZ_SCENARIOS_H
