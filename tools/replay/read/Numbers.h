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

// The kinds of number the readers take, for messages.
enum class NumberKind { Int32, Int64, Float, Double };

// What a failed read of TEXT as KIND was: "out of range" when TEXT is a whole number
// (or a real number) beyond the kind's range, "not a number" otherwise.
const char* whyNotNumber(const std::string& text, NumberKind kind);
// "a 32-bit integer", "a 64-bit integer", "a number".
const char* describe(NumberKind kind);

// TEXT quoted for a message: control bytes, NUL and bytes above 0x7e as \xNN (tab, CR
// and LF as \t, \r, \n), and at most 40 bytes of it followed by "... (N bytes)".
std::string quoted(const std::string& text);

// Trims blanks and tabs at both ends.
std::string trimmed(const std::string& text);

// "%.9g": a float written this way reads back as the same float.
std::string exactFloat(float value);
// "%f", the form of the library's log lines.
std::string sixDecimals(double value);
// "%g": a number in a message, as short as it reads.
std::string shortNumber(double value);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_NUMBERS_H
