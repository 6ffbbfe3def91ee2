// Reads the library's own lines back out of a device log in any of logcat's usual
// line formats (threadtime, brief, time, tag, process, thread, raw, long), with
// other programs' lines mixed in.
#ifndef LUNAVEL_REPLAY_LOG_PARSER_H
#define LUNAVEL_REPLAY_LOG_PARSER_H

#include <memory>
#include <optional>
#include <string>

#include "diagnostics/LogFormats.h"
#include "read/EventParser.h"
#include "read/Input.h"

namespace lunavel::replay {

inline constexpr const char* kLibraryTag = ::lunavel::kLogTag;

// One information line of the library found inside a log line.
struct LibraryLine {
    std::string function;      // the name in "[function.line] "
    std::size_t messageStart;  // 0-based offset of the text after "Lunavel LOG: "
};

// The library line inside `line`, or nothing for a line of another tag or program.
std::optional<LibraryLine> findLibraryLine(const std::string& line);

// Frame records, resets, engine starts and the logged results. Every library line must read back as one of the
// library's messages: a line under the library's tag (in the formats that print tags), one under the head of a
// function of the library, or one that starts like one of its messages, that does not read back is an InputError
// at its own line and column, as is a log without frame records. Lines under other tags are skipped.
std::unique_ptr<EventParser> logParser(const std::string& name);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_LOG_PARSER_H
