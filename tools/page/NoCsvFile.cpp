// The recorder's file in the page: there is no file system to create one in, so none is ever created (the
// engine builds its recorder switched off and never asks for one).
#include "diagnostics/CsvFile.h"

namespace lunavel {

std::shared_ptr<CsvFile> CsvFile::create(const std::string&) { return nullptr; }

CsvFile::~CsvFile() = default;

void CsvFile::writeText(const std::string&) { failed_ = true; }
void CsvFile::writeNumber(double) { failed_ = true; }
void CsvFile::writeChar(char) { failed_ = true; }
void CsvFile::flush() { failed_ = true; }
void CsvFile::close() {
    file_ = nullptr;
    failed_ = true;
}

}  // namespace lunavel
