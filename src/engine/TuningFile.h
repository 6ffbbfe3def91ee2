// The tuning file: reading it into a Tuning as the engine does, and writing a Tuning as a file the engine reads
// back to the same values.
#ifndef LUNAVEL_TUNING_FILE_H
#define LUNAVEL_TUNING_FILE_H

#include <tinyxml2.h>

#include <cstdint>
#include <string>

#include "engine/Tuning.h"

namespace lunavel {

// The defaults for DELAYNUM, then the values of the file at PATH, loaded into DOC: each key's element looked
// for among the direct children of its parent, the first of that name counting, its text converted as the key's
// type asks (a value that does not convert keeps the default). A file that does not load, or has no top-level
// "Smooth" element, leaves the defaults with fromFile false.
Tuning readTuningFile(tinyxml2::XMLDocument& doc, const std::string& path, int32_t delayNum);

// The same for a document already loaded (DOC's first top-level "Smooth" element).
Tuning readTuningDocument(const tinyxml2::XMLDocument& doc, int32_t delayNum);

// The values of ROOT (a "Smooth" element) over BASE, with fromFile set.
Tuning readTuningElement(const tinyxml2::XMLElement& root, Tuning base);

// A whole tuning file that holds every key of TUNING, the two buffer lengths included.
std::string tuningFileText(const Tuning& tuning);

}  // namespace lunavel

#endif  // LUNAVEL_TUNING_FILE_H
