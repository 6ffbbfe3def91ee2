#include "write/OutputFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace lunavel::replay {

namespace {

std::string temporaryNameFor(const std::string& path) {
    const std::filesystem::path target(path);
    // The process id keeps two runs writing into one folder off each other's temporaries.
    return (target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(getpid())))
        .string();
}

std::string causeOf(int error) {
    return error == 0 ? std::string("write failed") : std::string(std::strerror(error));
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)), temporary_(temporaryNameFor(path_)) {
    std::error_code ec;
    if (std::filesystem::is_directory(path_, ec)) {
        throw OutputError("cannot write " + path_ + ": is a directory");
    }
    errno = 0;
    file_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!file_) {
        throw OutputError("cannot write " + path_ + ": " + causeOf(errno));
    }
}

OutputFile::~OutputFile() {
    if (!done_) {
        discard();
    }
}

void OutputFile::discard() noexcept {
    done_ = true;
    file_.close();
    std::remove(temporary_.c_str());
}

void OutputFile::commit() {
    errno = 0;
    file_.flush();
    file_.close();
    if (!file_) {
        const int error = errno;
        discard();
        throw OutputError("cannot write " + path_ + ": " + causeOf(error));
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        discard();
        throw OutputError("cannot write " + path_ + ": " + causeOf(error));
    }
    done_ = true;
}

void writeWholeFile(const std::string& path, const std::string& content) {
    OutputFile file(path);
    file.stream() << content;
    file.commit();
}

}  // namespace lunavel::replay
