// Frame records from a CSV file whose header names SmoothInfo's fields, in any order.
#ifndef LUNAVEL_REPLAY_CSV_READER_H
#define LUNAVEL_REPLAY_CSV_READER_H

#include <string>
#include <vector>

#include "read/Input.h"

namespace lunavel::replay {

// The column names, in SmoothInfo's order.
const std::vector<std::string>& csvColumnNames();

// Only the centre and the crop size are required; a missing frameIndex is the row
// number from 0, missing sizes come from `defaults`, anything else missing is 0.
// Throws InputError with line and column for anything that does not read.
Stream readCsv(const std::vector<std::string>& lines, const std::string& name, const Geometry& defaults);

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_CSV_READER_H
