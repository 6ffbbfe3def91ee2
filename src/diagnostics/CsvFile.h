// An output text file opened close-on-exec. Once a write fails, the file stays
// failed and later output is dropped, as a failed output stream does.
#ifndef LUNAVEL_CSV_FILE_H
#define LUNAVEL_CSV_FILE_H

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace lunavel {

class CsvFile {
public:
    // Null when the file cannot be created.
    static std::shared_ptr<CsvFile> create(const std::string& path);
    ~CsvFile();

    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;

    void writeText(const std::string& text);
    // Numbers in the stream's default notation: six significant digits, "%g" with '.' as the
    // decimal point whatever the locale. Allocates nothing.
    void writeNumber(double value);
    void writeChar(char c);
    void flush();
    // Flushes and closes; a later write is dropped.
    void close();
    bool failed() const { return failed_; }

private:
    explicit CsvFile(std::FILE* file) : file_(file) {}

    std::FILE* file_;
    bool failed_ = false;
};

}  // namespace lunavel

#endif  // LUNAVEL_CSV_FILE_H
