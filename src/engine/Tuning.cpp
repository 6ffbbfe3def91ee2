/*
 * Holds one table of tuning keys and the generic operations that work through it. Each row carries
 * a pointer to the Tuning member it fills, so reading, setting, formatting and range checks switch
 * on the row's type and need no code per key. The row's type and its non-null member pointer must
 * agree, because the switches dereference that pointer without a check. Range limits are tested
 * only by tuningInRange; the setters do not apply them.
 */
#include "engine/Tuning.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace lunavel {

Tuning Tuning::defaults(int32_t delayNum) {
    Tuning tuning;
    if (delayNum != 0) {
        // The sum is formed in 64 bits, so doubling cannot overflow int32 on the way. A delayNum
        // of 15 gives 31.
        tuning.BufferLen_delay = static_cast<int32_t>(2 * static_cast<int64_t>(delayNum) + 1);
    } else {
        tuning.BufferLen_noDelay = 5;
    }
    return tuning;
}

// Lets bufferLengthKey choose the field, so that the choice between the two lengths is made in one
// place. With delayNum 15 and BufferLen_delay 10, the minimum of 17 wins.
int32_t Tuning::bufferLength(int32_t delayNum) const {
    return effectiveBufferLength(this->*bufferLengthKey(delayNum).int32Field, delayNum);
}

int32_t effectiveBufferLength(int32_t tunedLength, int32_t delayNum) {
    // Widened before the addition, which could otherwise overflow int32 for a delayNum near the
    // maximum.
    const int64_t smallest = static_cast<int64_t>(delayNum) + 2;
    return tunedLength < smallest ? static_cast<int32_t>(smallest) : tunedLength;
}

namespace {

// The values follow the member order of TuningKeySpec, so reordering that struct means changing
// this list, floatKey and the rows written out in full.
TuningKeySpec int32Key(const char* name, const char* element, const char* child, double low, double high,
                       int32_t Tuning::*field, const char* meaning) {
    return {name, element, child, TuningType::Int32, low, high, field, nullptr, nullptr, nullptr, meaning};
}

// The name doubles as the element and there is no child, so this suits only keys directly under
// the root.
TuningKeySpec floatKey(const char* name, double low, double high, float Tuning::*field, const char* meaning) {
    return {name, name, nullptr, TuningType::Float, low, high, nullptr, field, nullptr, nullptr, meaning};
}

}  // namespace

// Built on the first call and kept until the program ends, so the pointers and references that the
// lookups below hand out stay valid. The two smoothBufferLen rows share an element and differ in
// their child.
const std::vector<TuningKeySpec>& tuningKeySpecs() {
    static const std::vector<TuningKeySpec> keys = {
        int32Key("smoothBufferLen.delay", "smoothBufferLen", "delay", 1, 1000, &Tuning::BufferLen_delay,
                 "frames buffered and smoothed over when delayNum is not 0 (never fewer than delayNum + 2)"),
        int32Key("smoothBufferLen.noDelay", "smoothBufferLen", "noDelay", 1, 1000, &Tuning::BufferLen_noDelay,
                 "frames buffered and smoothed over when delayNum is 0 (never fewer than 2)"),
        {"gaussianSigma", "gaussianSigma", nullptr, TuningType::Double, 1, 100, nullptr, nullptr, &Tuning::sigma,
         nullptr, "width of the Gaussian kernel in frames, truncated to whole frames"},
        floatKey("staticThres", 0, 1000, &Tuning::staticThres,
                 "spread of the centres in px below which the window holds still, per axis"),
        floatKey("distanceThres", 0, 10000, &Tuning::distanceThres,
                 "distance threshold in px of the motion filter; the Gaussian filter does not use it"),
        int32Key("coordinate", "coordinate", nullptr, 0, 1, &Tuning::outputCoordType,
                 "1: the window is returned in EIS input pixels; 0: in EIS output pixels"),
        {"dumpFilePath", "dumpFilePath", nullptr, TuningType::Text, 0, 0, nullptr, nullptr, nullptr,
         &Tuning::dumpFilePath, "folder of the trajectory recorder's files (the recorder is built switched off)"},
        floatKey("holdRadius", 0, 1000, &Tuning::holdRadius,
                 "opt-in: a held window trails the smoothed centre at this distance in px (0 is off)"),
        int32Key("resetOnLost", "resetOnLost", nullptr, 0, 1, &Tuning::resetOnLost,
                 "opt-in: 1 makes a frame without subject start the next run afresh (0 is off)"),
        floatKey("trendSmoothing", 0, 0.99, &Tuning::trendSmoothing,
                 "opt-in: smoothing constant of the trend that projects the window forward (0 is off)"),
        floatKey("followExit", 0, 1000, &Tuning::followExit,
                 "opt-in: with the trend and holdRadius on, a released window follows until its trend falls "
                 "below this ratio of its spread (0 is off)"),
    };
    return keys;
}

const TuningKeySpec* findTuningKeySpec(std::string_view name) {
    for (const TuningKeySpec& key : tuningKeySpecs()) {
        // The string_view operand makes this a comparison of characters, not of addresses.
        if (name == key.name) {
            return &key;
        }
    }
    return nullptr;
}

const TuningKeySpec& bufferLengthKey(int32_t delayNum) {
    const int32_t Tuning::*field = delayNum != 0 ? &Tuning::BufferLen_delay : &Tuning::BufferLen_noDelay;
    for (const TuningKeySpec& key : tuningKeySpecs()) {
        // Rows of other types hold a null int32Field, which never equals a real member pointer.
        // Both length fields are in the table, so the search ends here and the front row only
        // completes the function.
        if (key.int32Field == field) {
            return key;
        }
    }
    return tuningKeySpecs().front();
}

// A text key yields 0.0, which looks the same as a stored zero, so the caller has to check the
// type first.
double tuningNumber(const Tuning& tuning, const TuningKeySpec& key) {
    switch (key.type) {
        case TuningType::Int32: return static_cast<double>(tuning.*key.int32Field);
        case TuningType::Float: return static_cast<double>(tuning.*key.floatField);
        case TuningType::Double: return tuning.*key.doubleField;
        case TuningType::Text: break;
    }
    return 0.0;
}

bool setTuningNumber(Tuning& tuning, const TuningKeySpec& key, double value) {
    if (!std::isfinite(value)) {
        return false;
    }
    switch (key.type) {
        case TuningType::Int32:
            // Both int32 limits are exact as doubles, so a value that passes can be cast without
            // overflow. 3.0 is stored as 3, while 2.5 is refused.
            if (value != std::trunc(value) || value < std::numeric_limits<int32_t>::min() ||
                value > std::numeric_limits<int32_t>::max()) {
                return false;
            }
            tuning.*key.int32Field = static_cast<int32_t>(value);
            return true;
        case TuningType::Float: {
            // Tested before the cast because a double beyond the float range, such as 1e39, has no
            // valid conversion. Values within it are rounded to float.
            if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
                return false;
            }
            tuning.*key.floatField = static_cast<float>(value);
            return true;
        }
        case TuningType::Double: tuning.*key.doubleField = value; return true;
        case TuningType::Text: break;
    }
    return false;
}

// Looser than setTuningNumber for an int32 key: the text "12.7" converts to 12 by its leading
// digits, whereas the number 12.7 is refused.
bool setTuningText(Tuning& tuning, const TuningKeySpec& key, const char* text) {
    if (text == nullptr) {
        return false;
    }
    // The same conversions as XMLElement::Query*Text, so that a value set here is the value a file would give.
    switch (key.type) {
        case TuningType::Int32: return tinyxml2::XMLUtil::ToInt(text, &(tuning.*key.int32Field));
        case TuningType::Float: return tinyxml2::XMLUtil::ToFloat(text, &(tuning.*key.floatField));
        case TuningType::Double: return tinyxml2::XMLUtil::ToDouble(text, &(tuning.*key.doubleField));
        case TuningType::Text: tuning.*key.textField = text; return true;
    }
    return false;
}

std::string tuningText(const Tuning& tuning, const TuningKeySpec& key) {
    // Ample for the numeric formats: the longest double at 17 digits takes 24 characters. Text
    // values bypass this buffer and so are not cut.
    char text[64];
    switch (key.type) {
        case TuningType::Int32: std::snprintf(text, sizeof text, "%d", tuning.*key.int32Field); break;
        // Nine and seventeen significant digits read back to the same float and double.
        case TuningType::Float:
            std::snprintf(text, sizeof text, "%.9g", static_cast<double>(tuning.*key.floatField));
            break;
        case TuningType::Double: std::snprintf(text, sizeof text, "%.17g", tuning.*key.doubleField); break;
        case TuningType::Text: return tuning.*key.textField;
    }
    return text;
}

// NaN fails both comparisons and counts as out of range. The type test is needed because a text
// key's limits are both 0, which would let 0 pass.
bool tuningInRange(const TuningKeySpec& key, double value) {
    return key.type != TuningType::Text && value >= key.low && value <= key.high;
}

}  // namespace lunavel
