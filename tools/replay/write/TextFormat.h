// How the tool's outputs write text and numbers: one place for the CSV quoting, the figures of the tables and
// the escaping of SVG and HTML pages.
#ifndef LUNAVEL_REPLAY_TEXT_FORMAT_H
#define LUNAVEL_REPLAY_TEXT_FORMAT_H

#include <string>

namespace lunavel::replay {

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string csvField(const std::string& text);

// VALUE through a printf format that takes one double.
std::string printed(const char* format, double value);

// A figure of a table: six decimals.
std::string figure(double value);

// A double that reads back to the same value.
std::string exactDouble(double value);

// A coordinate of a drawing: two decimals.
std::string svgNumber(double value);

// TEXT as a JSON string, quotes included.
std::string jsonText(const std::string& text);

// TEXT with &, <, > and " escaped, for XML and HTML text and attribute values.
std::string markupEscaped(const std::string& text);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_TEXT_FORMAT_H
