// Every file the tool writes goes through here: it is written under a temporary name in its own folder and
// renamed into place only when complete, so a final name never holds half a file.
#ifndef LUNAVEL_REPLAY_OUTPUT_FILE_H
#define LUNAVEL_REPLAY_OUTPUT_FILE_H

#include <memory>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace lunavel::replay {

// A file that could not be created, written or put in place; the message names the file and the cause.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class OutputFile {
public:
    // Creates PATH's temporary beside it; throws OutputError when it cannot.
    explicit OutputFile(std::string path);
    // Without commit(), removes the temporary and leaves PATH as it was.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& stream() { return stream_; }
    const std::string& path() const { return path_; }

    // Flushes, closes and renames the temporary to PATH; throws OutputError (and removes the temporary) on
    // any failure, a full disk included.
    void commit();

private:
    void discard() noexcept;

    // Writes to a descriptor and keeps the first failure's errno, which a file stream would lose.
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(int fd) : fd_(fd) { setp(data_, data_ + sizeof data_); }
        int error() const { return error_; }
        bool drain();

    protected:
        int_type overflow(int_type c) override;
        int sync() override { return drain() ? 0 : -1; }

    private:
        int fd_;
        int error_ = 0;
        char data_[64 * 1024];
    };

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    std::unique_ptr<Buffer> buffer_;
    std::ostream stream_;
    bool done_ = false;
};

// A work file that only this run reads and then removes (the tuner's tuning files): written in place, without
// the temporary, the rename or the sync that an output needs. Throws OutputError naming the file.
void writeScratchFile(const std::string& path, const std::string& content);

// The whole of CONTENT under PATH, through an OutputFile.
void writeWholeFile(const std::string& path, const std::string& content);

// A table that grows as a long run goes: each row reaches the disk whole, in one write, so that a run killed
// half way keeps every row it finished. A write that fails cuts the file back to its last whole row and throws
// OutputError.
class RowFile {
public:
    // Creates PATH (replacing a file of that name) and writes HEADER, a whole line.
    RowFile(std::string path, const std::string& header);
    ~RowFile();
    RowFile(const RowFile&) = delete;
    RowFile& operator=(const RowFile&) = delete;

    void append(const std::string& row);
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
    long long size_ = 0;
};

// Removes from FOLDER what an earlier run of the tool left there: results.csv, plot.svg, sweep.csv, report.html,
// the preview, trajectory.csv, the tuner's tune.csv, front.svg and pq_smooth.xml, the sweep's
// tuning files (sweep-tuning/tuning-*.xml), the recorder's trajectory_original_*.csv and
// trajectory_smoothed_*.csv, and temporaries of runs that are no longer alive. Nothing else is touched, and
// none of the files in KEEP (this run's inputs: a row's tuning file replayed alone, say).
void removeStaleOutputs(const std::string& folder, const std::vector<std::string>& keep = {});

}  // namespace lunavel::replay

#endif  // LUNAVEL_REPLAY_OUTPUT_FILE_H
