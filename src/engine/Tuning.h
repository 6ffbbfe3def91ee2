// The tuning an engine works by, as one value: every key of the tuning file with its default, its element path,
// its type and the range that tools offer for it. The engine reads it from its file (TuningFile.h) or is handed
// one (EngineOptions::tuning); the tools, the page and Python build, vary and write it through this table.
#ifndef LUNAVEL_TUNING_H
#define LUNAVEL_TUNING_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lunavel {

// The values, under the labels of the "XMLConfig" lines; the initialisers are the defaults of every key but the
// two buffer lengths, whose default depends on delayNum (Tuning::defaults).
struct Tuning {
    int32_t BufferLen_delay = 0;    // frames buffered when delayNum is not 0
    int32_t BufferLen_noDelay = 0;  // frames buffered when delayNum is 0
    float staticThres = 20.0f;      // static gate threshold, pixels of spread
    float distanceThres = 100.0f;   // read and logged; the Gaussian filter does not use it
    double sigma = 5.0;             // kernel width in frames, truncated to whole frames for the filter
    int32_t outputCoordType = 0;    // 1: results rescaled by EIS input width / EIS output width
    std::string dumpFilePath = "./";
    // Opt-in, off by default: the held window's dead zone in EIS output px (> 0 is on), the clean start (1 is on),
    // the trend's smoothing constant (0 < a < 1 is on) and the follow mode's exit ratio.
    float holdRadius = 0.0f;
    int32_t resetOnLost = 0;
    float trendSmoothing = 0.0f;
    float followExit = 0.0f;
    // A tuning file's <Smooth> root was read into it (or a caller says so): the engine then logs its
    // "XMLConfig" lines, as it does for a file it reads itself.
    bool fromFile = false;

    // The defaults for an engine of DELAYNUM: only the buffer length that delayNum selects is set, to
    // 2 x delayNum + 1 when delayNum is not 0 and to 5 when it is 0; the other stays 0.
    static Tuning defaults(int32_t delayNum);

    // The number of frames an engine of DELAYNUM buffers and smooths over: the length for its mode, never
    // below delayNum + 2.
    int32_t bufferLength(int32_t delayNum) const;
};

// Buffer length the engine uses for a tuned length and delay: never below delayNum + 2.
int32_t effectiveBufferLength(int32_t tunedLength, int32_t delayNum);

enum class TuningType { Int32, Float, Double, Text };

// One key of the tuning file.
struct TuningKeySpec {
    // As tools, the page and Python name it: the element path under <Smooth>, nested elements joined by '.'.
    const char* name;
    // The element under <Smooth>, and the one inside it (or null).
    const char* element;
    const char* child;
    TuningType type;
    // The values a control or a check offers, inclusive; the engine itself takes any value that converts.
    // Text keys have none (both 0).
    double low;
    double high;
    // The field it fills; only the one of its type is set.
    int32_t Tuning::*int32Field;
    float Tuning::*floatField;
    double Tuning::*doubleField;
    std::string Tuning::*textField;
    // One line for the docs and the controls.
    const char* meaning;
};

// Every key, in the order the engine reads them.
const std::vector<TuningKeySpec>& tuningKeySpecs();

// Null for a name that is not a key.
const TuningKeySpec* findTuningKeySpec(std::string_view name);

// The buffer length that an engine of DELAYNUM uses (Tuning::bufferLength): the other one changes nothing.
const TuningKeySpec& bufferLengthKey(int32_t delayNum);

// The key's value in TUNING as a number (not for text keys).
double tuningNumber(const Tuning& tuning, const TuningKeySpec& key);

// Sets a numeric key from a number: false, and TUNING unchanged, when the number is not finite, or not a whole
// number within int32 for an int32 key, or not finite as a float for a float key.
bool setTuningNumber(Tuning& tuning, const TuningKeySpec& key, double value);

// Sets the key from TEXT exactly as the engine's reader converts an element's text (a text key takes it as it
// is): false, and TUNING unchanged, when the text does not convert.
bool setTuningText(Tuning& tuning, const TuningKeySpec& key, const char* text);

// The value as a tuning file would hold it, read back to the same value.
std::string tuningText(const Tuning& tuning, const TuningKeySpec& key);

// The value lies within the key's range.
bool tuningInRange(const TuningKeySpec& key, double value);

}  // namespace lunavel

#endif  // LUNAVEL_TUNING_H
