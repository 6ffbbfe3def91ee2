/*
 * Turns numbers and text into the strings that the tables, reports and drawings are joined from.
 * The number helpers share one snprintf wrapper and differ in their format alone.
 */
#include "write/TextFormat.h"

#include <cstdio>

namespace lunavel::replay {

// The buffer limits the result to 63 characters; anything longer is cut.
std::string printed(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (const char c : text) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

std::string figure(double value) { return printed("%.6f", value); }

// Seventeen significant digits tell any two doubles apart; 0.1 prints as 0.10000000000000001.
std::string exactDouble(double value) { return printed("%.17g", value); }

std::string svgNumber(double value) { return printed("%.2f", value); }

std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += printed("\\u%04x", static_cast<double>(static_cast<unsigned char>(c)));
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string markupEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // A single pass over the input, so the ampersands of inserted entities are not escaped
        // again.
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c; break;
        }
    }
    return out;
}

}  // namespace lunavel::replay
