/*
 * Decides which tuning keys the outputs mention and how their values read. optInKeysOn joins the
 * other helpers: it walks the opt-in keys, keeps those in force and appends each with its unit.
 */
#include "write/TuningShown.h"

#include <cstring>

#include "filters/HoldRadius.h"
#include "filters/TrendFollow.h"
#include "write/TextFormat.h"

namespace lunavel::replay {

std::string tuningUnit(const TuningKeySpec& key) {
    // Distances in EIS output pixels.
    for (const char* name : {"staticThres", "distanceThres", "holdRadius"}) {
        if (std::strcmp(key.name, name) == 0) {
            return "px";
        }
    }
    return "";
}

std::vector<const TuningKeySpec*> optInKeys() {
    std::vector<const TuningKeySpec*> keys;
    for (const TuningKeySpec& key : tuningKeySpecs()) {
        // A key counts as opt-in by the first six characters of its description, so rewording that
        // text can drop the key from the outputs.
        if (std::strncmp(key.meaning, "opt-in", 6) == 0) {
            // Keeps the address of the table's entry, so the table must outlive the list.
            keys.push_back(&key);
        }
    }
    return keys;
}

bool optInIsOn(const Tuning& tuning, const TuningKeySpec& key) {
    // Keys are recognised by the Tuning member they point to, not by name.
    if (key.floatField == &Tuning::holdRadius) {
        return holdRadiusIsOn(tuning.holdRadius);
    }
    if (key.int32Field == &Tuning::resetOnLost) {
        return tuning.resetOnLost == 1;
    }
    if (key.floatField == &Tuning::trendSmoothing) {
        return TrendFollow::isOn(tuning.trendSmoothing);
    }
    // The follow mode needs the trend smoothing on as well, so followExit alone does not count.
    if (key.floatField == &Tuning::followExit) {
        return TrendFollow::isOn(tuning.trendSmoothing) &&
               TrendFollow::followModeIsOn(tuning.followExit, tuning.holdRadius);
    }
    return tuningNumber(tuning, key) != tuningNumber(Tuning{}, key);
}

std::string shownValue(const Tuning& tuning, const TuningKeySpec& key) {
    const std::string unit = tuningUnit(key);
    return printed("%g", tuningNumber(tuning, key)) + (unit.empty() ? "" : " " + unit);
}

std::string optInKeysOn(const Tuning& tuning) {
    std::string text;
    for (const TuningKeySpec* key : optInKeys()) {
        if (optInIsOn(tuning, *key)) {
            text += std::string(", ") + key->name + " " + shownValue(tuning, *key);
        }
    }
    return text;
}

}  // namespace lunavel::replay
