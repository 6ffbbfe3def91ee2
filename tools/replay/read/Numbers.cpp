#include "read/Numbers.h"

#include <cerrno>
#include <cmath>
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
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size()) {
        return false;
    }
    value = static_cast<int64_t>(parsed);
    return true;
}

bool readInt32(const std::string& text, int32_t& value) {
    int64_t wide = 0;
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
    if (errno == ERANGE && std::isinf(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

}  // namespace

bool readDouble(const std::string& text, double& value) { return readReal<double>(text, value, std::strtod); }

bool readFloat(const std::string& text, float& value) { return readReal<float>(text, value, std::strtof); }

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
    char buffer[384];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

}  // namespace lunavel::replay
