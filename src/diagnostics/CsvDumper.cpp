/*
 * Keeps one open CsvFile per key and turns each row of numbers into a comma-separated line.
 * addFile has to come first for a key, because writeRow looks the file up and drops the row when
 * there is no entry. After closeAll the map is empty, so rows are dropped again until the key is
 * added anew.
 */
#include "diagnostics/CsvDumper.h"

#include <utility>

namespace lunavel {

namespace {

std::time_t calendarNow() { return std::time(nullptr); }

}  // namespace

std::string csvTimeStamp(std::time_t when) {
    std::tm local{};
    char text[32] = {};
    // strftime returns 0 when the text does not fit. Either failure gives an empty stamp, and
    // addFile then builds a name ending in "_.csv".
    if (localtime_r(&when, &local) == nullptr || std::strftime(text, sizeof text, "%y%m%d%H%M%S", &local) == 0) {
        return std::string();
    }
    return std::string(text);
}

CsvDumper::CsvDumper(bool enabled, std::string folder, Clock clock)
    : enabled_(enabled), folder_(std::move(folder)), clock_(clock != nullptr ? clock : calendarNow) {}

CsvDumper::~CsvDumper() { files_.clear(); }

void CsvDumper::addFile(const std::string& key, const std::string& header) {
    if (files_.count(key) != 0 || !enabled_) {
        return;
    }
    const std::string path = folder_ + key + "_" + csvTimeStamp(clock_()) + ".csv";
    std::shared_ptr<CsvFile> file = CsvFile::create(path);
    // A failed open leaves the key unregistered, so a later addFile with the same key tries again.
    if (!file) {
        return;
    }
    file->writeText(header);
    file->writeChar('\n');
    file->flush();
    files_.emplace(key, std::move(file));
}

void CsvDumper::writeRow(const std::string& key, const double* values, std::size_t count) {
    const auto entry = files_.find(key);
    if (entry == files_.end() || !enabled_) {
        return;
    }
    const std::shared_ptr<CsvFile> file = entry->second;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            file->writeChar(',');
        }
        file->writeNumber(values[i]);
    }
    file->writeChar('\n');
    file->flush();
}

void CsvDumper::closeAll() {
    for (auto& entry : files_) {
        entry.second->close();
    }
    files_.clear();
}

}  // namespace lunavel
