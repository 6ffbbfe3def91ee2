// The replay tool's two input readers under arbitrary bytes, shared by their libFuzzer targets and the replay
// test. Each returns an empty string when the reader kept its contract, else what broke.
#ifndef LUNAVEL_TESTS_FUZZ_READER_SCENARIOS_H
#define LUNAVEL_TESTS_FUZZ_READER_SCENARIOS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace lunavel::fuzz {

// The bytes as a CSV: after a header of every column when their first line is not meant as one.
std::string runCsvReaderScenario(const uint8_t* data, std::size_t size);

// The bytes as a device log.
std::string runLogReaderScenario(const uint8_t* data, std::size_t size);

}  // namespace lunavel::fuzz

#endif  // LUNAVEL_TESTS_FUZZ_READER_SCENARIOS_H
