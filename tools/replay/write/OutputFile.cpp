/*
 * Writes results to disk, either whole through a temporary or row by row in place, and clears away
 * what earlier runs left. OutputFile gathers bytes in its Buffer, which drains to the temporary's
 * descriptor; commit() then syncs, closes and renames, while destruction before a successful
 * commit removes the temporary. RowFile writes under the final name and relies on size_, the
 * length of its finished rows, to cut back a failed one. Write failures surface as OutputError,
 * whereas removeStaleOutputs passes over its file errors.
 */
#include "write/OutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>
#include <utility>

namespace lunavel::replay {

namespace {

// With process id 4711, "out/plot.svg" gives "out/.plot.svg.tmp-4711". Staying in the target's
// folder keeps the later rename within one filesystem, and removeStaleOutputs recognises this
// exact shape, so the two must change together.
std::string temporaryNameFor(const std::string& path) {
    const std::filesystem::path target(path);
    // The process id keeps two runs writing into one folder off each other's temporaries.
    return (target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(getpid()))).string();
}

// Zero means that no system call left a reason, and strerror(0) would read like a success.
std::string causeOf(int error) { return error == 0 ? std::string("write failed") : std::string(std::strerror(error)); }

}  // namespace

// Loops because write may take only part of the buffer. The first error sticks in error_, so later
// calls write nothing and keep returning false.
bool OutputFile::Buffer::drain() {
    const char* at = pbase();
    while (at < pptr() && error_ == 0) {
        const ssize_t n = ::write(fd_, at, static_cast<std::size_t>(pptr() - at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that takes nothing yet reports no error is treated as a full disk, which
            // also ends the loop.
            error_ = n < 0 ? errno : ENOSPC;
            break;
        }
        at += n;
    }
    // The buffer is reset after a failure too; the stream can go on accepting bytes, but error_
    // keeps the result from being committed.
    setp(data_, data_ + sizeof data_);
    return error_ == 0;
}

OutputFile::Buffer::int_type OutputFile::Buffer::overflow(int_type c) {
    if (!drain()) {
        return traits_type::eof();
    }
    // An eof argument asks for a flush without a character. Otherwise the drain has just made room
    // for c, and not_eof keeps the return value from looking like a failure.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)), temporary_(temporaryNameFor(path_)), stream_(nullptr) {
    std::error_code ec;
    // Opening the temporary would succeed even if the path were a directory, and the rename would
    // fail only after all the content had been written.
    if (std::filesystem::is_directory(path_, ec)) {
        throw OutputError("cannot write " + path_ + ": is a directory");
    }
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        throw OutputError("cannot write " + path_ + ": " + causeOf(errno));
    }
    buffer_ = std::make_unique<Buffer>(fd_);
    // The stream starts without a buffer and is therefore in a bad state; rdbuf() attaches the
    // buffer and clears that state.
    stream_.rdbuf(buffer_.get());
}

OutputFile::~OutputFile() {
    if (!done_) {
        discard();
    }
}

void OutputFile::discard() noexcept {
    // Set first so that the destructor does not discard a second time after a failed commit.
    done_ = true;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    std::remove(temporary_.c_str());
}

void OutputFile::commit() {
    stream_.flush();
    int error = buffer_->drain() && stream_ ? 0 : buffer_->error();
    // The stream can be in a failed state without any failed write, and then the buffer has no
    // errno to offer.
    if (error == 0 && !stream_) {
        error = EIO;
    }
    // EINVAL is what fsync gives for a file that does not support syncing, so it does not count as
    // a failure. Syncing before the rename keeps the final name from pointing at data not yet on
    // disk.
    if (error == 0 && ::fsync(fd_) != 0 && errno != EINVAL) {
        error = errno;
    }
    if (error == 0 && ::close(fd_) != 0) {
        error = errno;
    }
    fd_ = error == 0 ? -1 : fd_;
    if (error == 0 && std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        discard();
        throw OutputError("cannot write " + path_ + ": " + causeOf(error));
    }
    done_ = true;
}

void writeScratchFile(const std::string& path, const std::string& content) {
    // Cleared so that an errno left by an earlier call is not reported as the cause here.
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    // Closing flushes the remaining bytes, so the check has to come after it to catch a late write
    // failure.
    file.close();
    if (!file) {
        throw OutputError("cannot write " + path + ": " + causeOf(errno));
    }
}

void writeWholeFile(const std::string& path, const std::string& content) {
    OutputFile file(path);
    file.stream() << content;
    file.commit();
}

RowFile::RowFile(std::string path, const std::string& header) : path_(std::move(path)) {
    std::error_code ec;
    if (std::filesystem::is_directory(path_, ec)) {
        throw OutputError("cannot write " + path_ + ": is a directory");
    }
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        throw OutputError("cannot write " + path_ + ": " + causeOf(errno));
    }
    append(header);
}

RowFile::~RowFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void RowFile::append(const std::string& row) {
    std::size_t written = 0;
    while (written < row.size()) {
        const ssize_t n = ::write(fd_, row.data() + written, row.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // With size_ at 120, a 40-byte row that fails after 15 bytes leaves 135 bytes, and
            // ftruncate takes the file back to 120.
            const int error = n < 0 ? errno : ENOSPC;
            // A row cut short would read as a row with wrong figures.
            if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
                // The message below is what matters; the cut row is named in it.
            }
            throw OutputError("cannot write " + path_ + ": " + causeOf(error) +
                              " (it holds every row finished before)");
        }
        written += static_cast<std::size_t>(n);
    }
    // Advanced only once the entire row is written, so size_ marks a row boundary.
    size_ += static_cast<long long>(row.size());
}

void removeStaleOutputs(const std::string& folder, const std::vector<std::string>& keep) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto startsWith = [](const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; };
    auto endsWith = [](const std::string& text, const char* suffix) {
        const std::size_t n = std::strlen(suffix);
        return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
    };
    auto removeIn = [&](const fs::path& where, const std::function<bool(const std::string&)>& stale) {
        for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            std::error_code typeError;
            // A directory that happens to bear an output's name is left alone.
            if (!it->is_regular_file(typeError) || !stale(name)) {
                continue;
            }
            const bool kept = std::any_of(keep.begin(), keep.end(), [&](const std::string& path) {
                std::error_code sameError;
                // Compares the files themselves, not the spelling of their paths, so a relative
                // path or a link still protects its file. A path that does not exist matches
                // nothing.
                return fs::equivalent(it->path(), path, sameError);
            });
            if (kept) {
                continue;
            }
            std::error_code removeError;
            fs::remove(it->path(), removeError);
        }
    };
    const auto ours = [&](const std::string& name) {
        static const char* const kOutputs[] = {"results.csv", "plot.svg",      "sweep.csv",       "report.html",
                                               "preview.mp4", "preview.webm",  "trajectory.csv",  "tune.csv",
                                               "front.svg",   "pq_smooth.xml", "tuner-video.mp4", "tuner-video.webm"};
        if (std::any_of(std::begin(kOutputs), std::end(kOutputs), [&](const char* output) { return name == output; })) {
            return true;
        }
        if ((startsWith(name, "trajectory_original_") || startsWith(name, "trajectory_smoothed_")) &&
            endsWith(name, ".csv")) {
            return true;
        }
        // ".NAME.tmp-PID" of a run that was killed.
        const std::size_t tmp = name.rfind(".tmp-");
        if (name[0] == '.' && tmp != std::string::npos) {
            const std::string pid = name.substr(tmp + 5);
            if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos) {
                const long id = std::strtol(pid.c_str(), nullptr, 10);
                // Signal 0 sends nothing and only tests whether the process exists. ESRCH alone
                // means it is gone; a refusal for lack of permission means it is still running, so
                // its temporary stays.
                return id != static_cast<long>(getpid()) && ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
            }
        }
        return false;
    };
    removeIn(folder, ours);
    const fs::path tuning = fs::path(folder) / "sweep-tuning";
    if (fs::is_directory(tuning, ec)) {
        removeIn(tuning, [&](const std::string& name) {
            return (startsWith(name, "tuning-") && endsWith(name, ".xml")) || ours(name);
        });
        fs::remove(tuning, ec);  // only when empty
    }
}

}  // namespace lunavel::replay
