/*
 * Wraps a C stdio stream with a failure flag that is never cleared. create opens the stream, the
 * write calls and flush do nothing but set the flag once it is set or the stream is closed, and
 * close gives the stream back. A caller can therefore write a whole row and ask failed() once at
 * the end.
 */
#include "diagnostics/CsvFile.h"

#include <charconv>
#include <system_error>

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
    // "%g" of the C locale whatever the process's locale: printf would follow its decimal mark.
    char text[32];
    // Six significant digits keep even -1.23457e-308 at 13 characters, well inside the 32;
    // 1234567.0 comes out as 1.23457e+06.
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    const std::size_t length = static_cast<std::size_t>(written.ptr - text);
    if (written.ec != std::errc() || std::fwrite(text, 1, length, file_) != length) {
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
    // Nulling the pointer keeps the destructor from closing the stream a second time after an
    // explicit close.
    file_ = nullptr;
}

}  // namespace lunavel
