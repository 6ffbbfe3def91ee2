// The docs' tables of tuning keys, held against the tuning model: the keys the tuner searches (docs/tune.md),
// against the tool's search space, whose values keep to the model's ranges and start from its defaults; and the
// opt-in keys' tables of the feature pages, against the model's types and defaults.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Tuning.h"
#include "read/Numbers.h"
#include "run/TuneSpace.h"

namespace lunavel::replay {
namespace {

// One documented key: the key has its backticks stripped, while the other two cells stay as
// written, since how to read them depends on the delay under test.
struct Row {
    std::string key;
    std::string values;
    std::string start;
};

// Starts at index 1 to step over the leading bar; each later bar closes a cell, and text after the
// last one is dropped. "| `a` | 1, 2 | 1 |" gives "`a`", "1, 2" and "1".
std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t from = 1;
    for (std::size_t bar = line.find('|', from); bar != std::string::npos; bar = line.find('|', from)) {
        cells.push_back(trimmed(line.substr(from, bar - from)));
        from = bar + 1;
    }
    return cells;
}

// The rows of the table under "## What is searched".
std::vector<Row> searchedKeysTable() {
    std::ifstream in(std::string(LUNAVEL_SOURCE_DIR) + "/docs/tune.md");
    std::string line;
    // A missing file or heading runs this loop to the end of the stream, so the rows stay empty
    // and the test's first assertion reports it.
    while (std::getline(in, line) && line != "## What is searched") {
    }
    std::vector<Row> rows;
    bool inTable = false;
    while (std::getline(in, line)) {
        if (line.rfind("| `", 0) == 0) {
            const std::vector<std::string> cells = cellsOf(line);
            // A row with another number of cells is left out here and shows up later as a mismatch
            // between the row count and the dimensions.
            if (cells.size() == 3) {
                rows.push_back(Row{cells[0].substr(1, cells[0].size() - 2), cells[1], cells[2]});
            }
            // Set only once a key row is seen, so prose before the table does not end the search,
            // while the first line without a bar after it does.
            inTable = true;
        } else if (inTable && line.rfind("|", 0) != 0) {
            break;
        }
    }
    return rows;
}

// "0.5, 1, 1.5 px (why)" -> {"0.5", "1", "1.5"}; empty when the cell does not start with a number.
std::vector<std::string> listedNumbers(std::string cell) {
    cell = cell.substr(0, cell.find(" ("));
    if (cell.size() > 3 && cell.compare(cell.size() - 3, 3, " px") == 0) {
        cell.resize(cell.size() - 3);
    }
    std::vector<std::string> numbers;
    std::istringstream parts(cell);
    for (std::string part; std::getline(parts, part, ',');) {
        double value = 0.0;
        // One unreadable part empties the whole result, even after good numbers; the caller takes
        // that as a sign to read the cell as a range of lengths.
        if (!readDouble(trimmed(part), value)) {
            return {};
        }
        // The text is kept, not the value, so the comparison with the search space is by spelling:
        // "0.50" would not match "0.5".
        numbers.push_back(trimmed(part));
    }
    return numbers;
}

// "`delayNum` + 2 to `delayNum` + 15, every whole frame" -> the lengths for DELAY.
std::vector<std::string> lengthsFor(const std::string& cell, int32_t delay) {
    int low = 0;
    int high = 0;
    // A failed match does not stop the test; low and high then keep what was read, or 0. For 2 to
    // 15 and a delay of 3 the lengths run from 5 to 18, both ends included.
    EXPECT_EQ(std::sscanf(cell.c_str(), "`delayNum` + %d to `delayNum` + %d", &low, &high), 2) << cell;
    std::vector<std::string> lengths;
    for (int n = low; n <= high; ++n) {
        lengths.push_back(std::to_string(delay + n));
    }
    return lengths;
}

// "5" or "5 without delay, 2 × `delayNum` + 1 with one" -> the value for DELAY.
std::string startFor(const std::string& cell, int32_t delay) {
    const std::size_t comma = cell.find(" without delay, ");
    if (comma == std::string::npos) {
        return cell;
    }
    if (delay == 0) {
        return cell.substr(0, comma);
    }
    int times = 0;
    int plus = 0;
    // 16 is the length of " without delay, ", so what remains starts at the multiplier.
    const std::string withDelay = cell.substr(comma + 16);
    // The two escaped bytes are the multiplication sign in UTF-8. "2 × `delayNum` + 1" with a
    // delay of 3 gives 7.
    EXPECT_EQ(std::sscanf(withDelay.c_str(), "%d \xC3\x97 `delayNum` + %d", &times, &plus), 2) << withDelay;
    return std::to_string(times * delay + plus);
}

TEST(TuningDocs, TheTunersTableListsTheSearchedKeysWithTheValuesTriedAndTheStart) {
    const std::vector<Row> rows = searchedKeysTable();
    ASSERT_FALSE(rows.empty()) << "no table under \"## What is searched\" in docs/tune.md";
    // Zero and a positive delay take the two branches of startFor, and the range cells must follow
    // both.
    for (const int32_t delay : {0, 3}) {
        SCOPED_TRACE("delayNum " + std::to_string(delay));
        const TuneSpace space = buildTuneSpace(delay, false, RunTuning{});
        // Fatal, because the loop below indexes the dimensions by row; rows and dimensions must
        // also be in the same order.
        ASSERT_EQ(rows.size(), space.dimensions.size());
        for (std::size_t d = 0; d < rows.size(); ++d) {
            const TuneDimension& dimension = space.dimensions[d];
            SCOPED_TRACE(rows[d].key);
            EXPECT_EQ(rows[d].key, dimension.key->name);
            const std::vector<std::string> listed = listedNumbers(rows[d].values);
            EXPECT_EQ(listed.empty() ? lengthsFor(rows[d].values, delay) : listed, dimension.values);
            EXPECT_EQ(startFor(rows[d].start, delay), dimension.values[dimension.startIndex]);
        }
    }
}

const char* typeName(TuningType type) {
    switch (type) {
        case TuningType::Int32: return "int32";
        case TuningType::Float: return "float";
        case TuningType::Double: return "double";
        case TuningType::Text: return "text";
    }
    return "";
}

TEST(TuningDocs, EveryTableOfElementsUnderSmoothGivesTheModelsTypeAndDefault) {
    // Matched as a prefix, so the table may have further columns; the default is expected in the
    // fourth.
    const char* const header = "| element under `Smooth` | read as |";
    std::size_t rows = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(LUNAVEL_SOURCE_DIR) + "/docs")) {
        if (entry.path().extension() != ".md") {
            continue;
        }
        std::ifstream in(entry.path());
        bool inTable = false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(header, 0) == 0) {
                inTable = true;
                continue;
            }
            if (!inTable || line.rfind("|---", 0) == 0) {
                continue;
            }
            // The first line that is not a key row closes the table, and a later header opens the
            // next one in the same file.
            if (line.rfind("| `", 0) != 0) {
                inTable = false;
                continue;
            }
            SCOPED_TRACE(entry.path().filename().string() + ": " + line);
            const std::vector<std::string> cells = cellsOf(line);
            ASSERT_GE(cells.size(), 4u);
            const TuningKeySpec* key = findTuningKeySpec(cells[0].substr(1, cells[0].size() - 2));
            ASSERT_NE(key, nullptr) << "not a key of the tuning model";
            EXPECT_EQ(cells[1], typeName(key->type));
            char shown[32];
            // %g drops trailing zeros and keeps six significant digits, so a default of 5.0 must
            // be written as "5" in the docs.
            std::snprintf(shown, sizeof shown, "%g", tuningNumber(Tuning::defaults(0), *key));
            EXPECT_EQ(cells[3], shown);
            ++rows;
        }
    }
    // Without this floor the test would pass with nothing compared if the header were reworded.
    EXPECT_GE(rows, 4u) << "the opt-in keys' tables were not found";
}

}  // namespace
}  // namespace lunavel::replay
