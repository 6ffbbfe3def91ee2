// Whole-text number reading: the entire text must be the number, within range.
#ifndef LUNAVEL_REPLAY_NUMBERS_H
#define LUNAVEL_REPLAY_NUMBERS_H

#include <cstdint>
#include <string>

namespace lunavel::replay {

bool readInt32(const std::string& text, int32_t& value);
bool readInt64(const std::string& text, int64_t& value);
// Accepts what printf's %f and %g print, "nan", "-nan" and "inf" included.
bool readFloat(const std::string& text, float& value);
bool readDouble(const std::string& text, double& value);

// Trims blanks and tabs at both ends.
std::string trimmed(const std::string& text);

// "%.9g": a float written this way reads back as the same float.
std::string exactFloat(float value);
// "%f", the form of the library's log lines.
std::string sixDecimals(double value);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_NUMBERS_H
