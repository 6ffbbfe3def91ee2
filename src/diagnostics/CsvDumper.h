// Recorder of named number series, one CSV file per series, rows flushed as written.
// A dumper switched off at construction registers nothing and writes nothing.
#ifndef LUNAVEL_CSV_DUMPER_H
#define LUNAVEL_CSV_DUMPER_H

#include <cstddef>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>

#include "diagnostics/CsvFile.h"

namespace lunavel {

class CsvDumper {
public:
    using Clock = std::time_t (*)();

    // `folder` is glued verbatim in front of every file name. `clock` gives the
    // registration time (the calendar clock unless a test hands in another).
    CsvDumper(bool enabled, std::string folder, Clock clock = nullptr);
    ~CsvDumper();

    CsvDumper(const CsvDumper&) = delete;
    CsvDumper& operator=(const CsvDumper&) = delete;

    // Opens folder + key + "_" + yymmddHHMMSS + ".csv" and writes the header line.
    // A key already registered, a switched-off dumper or a failed open: nothing.
    void addFile(const std::string& key, const std::string& header);
    // One row, values joined by ",", flushed before returning. Unregistered key: nothing.
    void writeRow(const std::string& key, const double* values, std::size_t count);
    void writeRow(const std::string& key, std::initializer_list<double> values) {
        writeRow(key, values.begin(), values.size());
    }
    void closeAll();

    bool enabled() const { return enabled_; }
    const std::string& folder() const { return folder_; }
    bool isRegistered(const std::string& key) const { return files_.count(key) != 0; }

private:
    bool enabled_;
    std::string folder_;
    std::unordered_map<std::string, std::shared_ptr<CsvFile>> files_;
    Clock clock_;
};

// The twelve-digit local time stamp of a file name, "%y%m%d%H%M%S".
std::string csvTimeStamp(std::time_t when);

}  // namespace lunavel

#endif  // LUNAVEL_CSV_DUMPER_H
