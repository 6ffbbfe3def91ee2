#include "diagnostics/CsvFile.h"

namespace lunavel {

std::shared_ptr<CsvFile> CsvFile::create(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "we");
    if (file == nullptr) {
        return nullptr;
    }
    return std::shared_ptr<CsvFile>(new CsvFile(file));
}

CsvFile::~CsvFile() { close(); }

void CsvFile::writeText(const std::string& text) {
    if (failed_ || file_ == nullptr) {
        failed_ = true;
        return;
    }
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        failed_ = true;
    }
}

void CsvFile::writeNumber(double value) {
    if (failed_ || file_ == nullptr) {
        failed_ = true;
        return;
    }
    if (std::fprintf(file_, "%g", value) < 0) {
        failed_ = true;
    }
}

void CsvFile::writeChar(char c) {
    if (failed_ || file_ == nullptr) {
        failed_ = true;
        return;
    }
    if (std::fputc(c, file_) == EOF) {
        failed_ = true;
    }
}

void CsvFile::flush() {
    if (failed_ || file_ == nullptr) {
        failed_ = true;
        return;
    }
    if (std::fflush(file_) != 0) {
        failed_ = true;
    }
}

void CsvFile::close() {
    if (file_ == nullptr) {
        failed_ = true;
        return;
    }
    if (std::fclose(file_) != 0) {
        failed_ = true;
    }
    file_ = nullptr;
}

}  // namespace lunavel
