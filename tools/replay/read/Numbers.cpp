/*
 * Converts text to numbers and back for the replay tool's input and messages. The readers refuse
 * an empty text or a leading blank, let the C library convert, and accept only when the conversion
 * stopped at the very end of the string; the output argument is written on success alone. After a
 * failed read, whyNotNumber repeats the conversion to tell an overflow from malformed text. The
 * remaining functions format values and raw bytes for messages and log lines.
 */
#include "read/Numbers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace lunavel::replay {

namespace {

bool plainStart(const std::string& text) {
    // strtol and strtod skip leading blanks themselves; a value must not start with one.
    return !text.empty() && text[0] != ' ' && text[0] != '\t' && text[0] != '\n';
}

}  // namespace

bool readInt64(const std::string& text, int64_t& value) {
    if (!plainStart(text)) {
        return false;
    }
    // The C library sets errno on failure but does not clear it on success, so an ERANGE left by
    // an earlier call would make a good text fail.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // For "12x" the conversion stops at offset 2 of 3, so the text is refused. Comparing with
    // size() instead of looking for a NUL also refuses a text with a NUL inside it.
    if (errno != 0 || end != text.c_str() + text.size()) {
        return false;
    }
    value = static_cast<int64_t>(parsed);
    return true;
}

bool readInt32(const std::string& text, int32_t& value) {
    int64_t wide = 0;
    // The range is checked at 64 bits, before the cast could lose anything: 2147483648 reads as an
    // int64_t but is refused here.
    if (!readInt64(text, wide) || wide < std::numeric_limits<int32_t>::min() ||
        wide > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    value = static_cast<int32_t>(wide);
    return true;
}

namespace {

// strtod or strtof over the whole text. Underflow to a denormal or zero is still the nearest
// value; overflow is not.
template <typename Real>
bool readReal(const std::string& text, Real& value, Real (*convert)(const char*, char**)) {
    if (!plainStart(text)) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const Real parsed = convert(text.c_str(), &end);
    if (end != text.c_str() + text.size()) {
        return false;
    }
    // ERANGE is also set on underflow, so the infinity test is what singles out overflow. A
    // literal "inf" yields infinity without ERANGE and passes.
    if (errno == ERANGE && std::isinf(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

}  // namespace

bool readDouble(const std::string& text, double& value) { return readReal<double>(text, value, std::strtod); }

bool readFloat(const std::string& text, float& value) { return readReal<float>(text, value, std::strtof); }

const char* describe(NumberKind kind) {
    switch (kind) {
        case NumberKind::Int32: return "a 32-bit integer";
        case NumberKind::Int64: return "a 64-bit integer";
        case NumberKind::Float:
        case NumberKind::Double: return "a number";
    }
    return "a number";
}

// Meaningful only after a read of the same text and kind has failed: a text that would read well
// also ends up as "not a number".
const char* whyNotNumber(const std::string& text, NumberKind kind) {
    if (!plainStart(text)) {
        return "not a number";
    }
    char* end = nullptr;
    errno = 0;
    if (kind == NumberKind::Int32 || kind == NumberKind::Int64) {
        const long long wide = std::strtoll(text.c_str(), &end, 10);
        if (end != text.c_str() + text.size()) {
            return "not a number";
        }
        // "3000000000" fits a long long and leaves errno at 0, so Int32 needs its own comparison
        // to be called out of range.
        const bool beyond = errno == ERANGE || (kind == NumberKind::Int32 && (wide < INT32_MIN || wide > INT32_MAX));
        return beyond ? "out of range" : "not a number";
    }
    const double real = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) {
        return "not a number";
    }
    // "1e39" is finite as a double but infinite as a float, so it is out of range for Float and
    // not for Double. strtof has the last word because a value just above the largest float can
    // still round down to it.
    const bool beyond = (errno == ERANGE && std::isinf(real)) ||
                        (kind == NumberKind::Float && std::isfinite(real) &&
                         std::fabs(real) > static_cast<double>(std::numeric_limits<float>::max()) &&
                         std::isinf(std::strtof(text.c_str(), nullptr)));
    return beyond ? "out of range" : "not a number";
}

std::string quoted(const std::string& text) {
    constexpr std::size_t kExcerpt = 40;
    std::string out = "\"";
    const std::size_t shown = std::min(text.size(), kExcerpt);
    for (std::size_t i = 0; i < shown; ++i) {
        // Where char is signed, a byte such as 0x80 would be negative and %02x would print it
        // sign-extended; as unsigned it gives \x80.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7e) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += "\"";
    if (shown < text.size()) {
        // The dots go in before the closing quote: a 50-byte text shows its first 40 bytes, then
        // ..." (50 bytes).
        out.insert(out.size() - 1, "...");
        out += " (" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

std::string trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return std::string();
    }
    const std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

std::string exactFloat(float value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

std::string sixDecimals(double value) {
    // The largest double has 309 digits before the point; with a sign, the point, six decimals and
    // the NUL that makes 318 bytes.
    char buffer[384];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

std::string shortNumber(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

}  // namespace lunavel::replay
