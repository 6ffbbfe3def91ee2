// Frame records from a CSV file whose header names SmoothInfo's fields, in any order.
#ifndef LUNAVEL_REPLAY_CSV_READER_H
#define LUNAVEL_REPLAY_CSV_READER_H

#include <memory>
#include <string>
#include <vector>

#include "read/EventParser.h"
#include "read/Input.h"

namespace lunavel::replay {

// The column names, in SmoothInfo's order.
const std::vector<std::string>& csvColumnNames();

// Whether LINE, the first line of an input that is not blank, is meant as a CSV header: it has a comma and
// names at least one column (a header with a fault then gets a message at its own line).
bool looksLikeCsvHeader(const std::string& line);

// Only the centre and the crop size are required; a missing frameIndex is the row number from 0, missing sizes
// come from `defaults`, anything else missing is 0. The first line that is not blank is the header. Throws
// InputError with line and column for anything that does not read.
std::unique_ptr<EventParser> csvParser(const std::string& name, const Geometry& defaults);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_CSV_READER_H
