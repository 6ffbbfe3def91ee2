// The reader of one input format, fed line by line: what a line finishes goes out at once, so that a reader
// holds only what the next line may still change.
#ifndef LUNAVEL_REPLAY_EVENT_PARSER_H
#define LUNAVEL_REPLAY_EVENT_PARSER_H

#include <deque>
#include <string>

#include "read/Input.h"

namespace lunavel::replay {

class EventParser {
public:
    virtual ~EventParser() = default;
    // One line (1-based LINENO); finished events are appended to READY. Throws InputError.
    virtual void line(const std::string& text, int lineNo, std::deque<Event>& ready) = 0;
    // The end of the input. Throws InputError for an input without a frame record.
    virtual void end(std::deque<Event>& ready) = 0;

    // A log input: whether it holds "Final Output" lines, and its tuning line if any.
    bool hasLoggedResults = false;
    std::string loggedTuning;
};

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_EVENT_PARSER_H
