// The trajectory recorder switched on where its files cannot be written: a folder
// that does not exist, paths that refuse files even to root, a read-only folder, a
// full device, a disk that fills up mid-stream. Rows are lost without a word, and
// the engine's results and log are those of an engine without a recorder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/CsvDumper.h"
#include "engine/Smooth.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"

namespace {

namespace fs = std::filesystem;
using lunavel::EngineOptions;
using lunavel::Smooth;
using lunavel::testing::kNoTuningFile;
using lunavel::testing::LogCapture;
using lunavel::testing::makeFrame;
using lunavel::testing::readWholeFile;
using lunavel::testing::TempFile;
using lunavel::testing::TempFolder;

const char* const kKeys[] = {"trajectory_original", "trajectory_smoothed"};

// Enough frames for each trajectory file to outgrow one 4 KB page.
constexpr int kFrames = 600;

struct Outcome {
    int32_t ret;
    SmoothOutput output;

    bool operator==(const Outcome& o) const {
        return ret == o.ret && output.isResultValid == o.output.isResultValid &&
               output.frameIndex == o.output.frameIndex &&
               std::memcmp(&output.cropCenter, &o.output.cropCenter, sizeof output.cropCenter) == 0 &&
               output.cropWindowWidth == o.output.cropWindowWidth &&
               output.cropWindowHeight == o.output.cropWindowHeight;
    }
};

struct Recording {
    std::vector<Outcome> outcomes;
    std::vector<std::string> log;  // durations masked
};

// A subject that moves and stops, one frame without a subject, repeated frames.
SmoothInfo frameAt(int i) {
    const float t = static_cast<float>(i % 120);
    const float x = 500.0f + (t < 60.0f ? t * 7.0f : 420.0f);
    SmoothInfo frame = makeFrame(i, x, 400.0f + static_cast<float>(i % 13));
    if (i == 37) {
        frame.trackingInfo.centerPoint = Point2f{0.0f, 0.0f};
    }
    frame.recordStatus = i % 9 == 4 ? 0 : 1;
    return frame;
}

Recording runEngine(const std::optional<std::string>& recorderFolder) {
    EngineOptions options;
    options.tuningPath = kNoTuningFile;
    if (recorderFolder) {
        options.recorderEnabled = true;
        options.recorderFolder = *recorderFolder;
    }
    const AlgoInfo info{2, 0, 1};
    Recording run;
    LogCapture capture;
    {
        Smooth engine(&info, options);
        for (int i = 0; i < kFrames; ++i) {
            const SmoothInfo frame = frameAt(i);
            Outcome outcome{};
            outcome.ret = engine.getSmoothCropWindow(&frame, &outcome.output);
            run.outcomes.push_back(outcome);
        }
    }
    for (std::string line : capture.texts()) {
        // The duration ends the line.
        const std::size_t duration = line.find("timeCost: ");
        if (duration != std::string::npos) {
            line.replace(duration, std::string::npos, "timeCost: <t>");
        }
        run.log.push_back(line);
    }
    return run;
}

void expectSameAsWithoutRecorder(const Recording& run) {
    const Recording plain = runEngine(std::nullopt);
    ASSERT_EQ(run.outcomes.size(), plain.outcomes.size());
    for (std::size_t i = 0; i < plain.outcomes.size(); ++i) {
        ASSERT_TRUE(run.outcomes[i] == plain.outcomes[i]) << "first difference at frame " << i;
    }
    EXPECT_EQ(run.log, plain.log);
}

// The content of the one file the recorder wrote for a key, or nullopt.
std::optional<std::string> recorded(const std::string& folder, const std::string& key) {
    std::optional<std::string> content;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(key + "_", 0) == 0) {
            EXPECT_FALSE(content.has_value()) << "two files for " << key;
            content = readWholeFile(entry.path().string());
        }
    }
    return content;
}

bool isEmptyFolder(const std::string& folder) { return fs::is_empty(folder); }

// A tmpfs over one of the test's own folders, for as long as the object lives.
class ScratchMount {
public:
    ScratchMount(const std::string& folder, unsigned long flags, const char* options)
        : folder_(folder), mounted_(mount("lunavel-faults", folder.c_str(), "tmpfs", flags, options) == 0) {}
    ~ScratchMount() {
        if (mounted_) {
            umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_;
};

bool canCreateFileIn(const std::string& folder) {
    const std::string probe = folder + "probe";
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

TEST(RecorderFaults, AnOrdinaryFolderGetsEveryRow) {
    const TempFolder folder;
    const Recording run = runEngine(folder.path());
    expectSameAsWithoutRecorder(run);

    std::size_t accepted = 0;
    std::size_t results = 0;
    for (const Outcome& outcome : run.outcomes) {
        accepted += outcome.ret == 0 ? 1 : 0;
        results += outcome.output.isResultValid ? 1 : 0;
    }
    const std::optional<std::string> original = recorded(folder.bare(), "trajectory_original");
    const std::optional<std::string> smoothed = recorded(folder.bare(), "trajectory_smoothed");
    ASSERT_TRUE(original && smoothed);
    EXPECT_EQ(original->rfind("original x,original y\n", 0), 0u);
    EXPECT_EQ(smoothed->rfind("smoothed x,smoothed y\n", 0), 0u);
    EXPECT_EQ(static_cast<std::size_t>(std::count(original->begin(), original->end(), '\n')), accepted + 1);
    EXPECT_EQ(static_cast<std::size_t>(std::count(smoothed->begin(), smoothed->end(), '\n')), results + 1);
}

TEST(RecorderFaults, FoldersWhereNoFileCanBeCreatedLoseEveryRowSilently) {
    const TempFile regularFile("not a folder");
    // Permission bits do not stop root; these refuse a new file to every user.
    const struct {
        const char* what;
        std::string folder;
    } cases[] = {
        {"a folder that does not exist", "/nonexistent/lunavel-faults/"},
        {"a regular file used as a folder", regularFile.path() + "/"},
        {"a process folder under /proc", "/proc/self/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameAsWithoutRecorder(runEngine(c.folder));
    }
    EXPECT_FALSE(fs::exists("/nonexistent/lunavel-faults"));
    EXPECT_EQ(readWholeFile(regularFile.path()), "not a folder");
}

TEST(RecorderFaults, AReadOnlyFolderLosesEveryRowSilently) {
    const TempFolder folder;
    // Root writes through permission bits, not through a read-only mount.
    const ScratchMount readOnly(folder.bare(), MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=16k");
    if (!readOnly.mounted()) {
        chmod(folder.bare().c_str(), 0555);
        if (canCreateFileIn(folder.path())) {
            chmod(folder.bare().c_str(), 0700);
            GTEST_SKIP() << "this user can neither mount a read-only folder nor be stopped by permission bits";
        }
    }
    expectSameAsWithoutRecorder(runEngine(folder.path()));
    EXPECT_TRUE(isEmptyFolder(folder.bare()));
    chmod(folder.bare().c_str(), 0700);
}

TEST(RecorderFaults, AFullDeviceLosesEveryRowSilently) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // The recorder's file names carry the registration second: every name of the
    // next minute already leads to /dev/full, where every write fails for want of space.
    const TempFolder folder;
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now - 2; t <= now + 60; ++t) {
        for (const char* key : kKeys) {
            fs::create_symlink("/dev/full", folder.path() + key + "_" + lunavel::csvTimeStamp(t) + ".csv");
        }
    }
    expectSameAsWithoutRecorder(runEngine(folder.path()));
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.bare())) {
        EXPECT_TRUE(entry.is_symlink()) << entry.path() << " was created instead of writing to /dev/full";
    }
}

TEST(RecorderFaults, RowsAfterTheDiskFillsUpAreLostSilently) {
    const TempFolder reference;
    const TempFolder folder;
    // Two 4 KB pages: one per trajectory file, then no space is left.
    const ScratchMount small(folder.bare(), MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=8k,mode=0700");
    if (!small.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    }
    runEngine(reference.path());
    expectSameAsWithoutRecorder(runEngine(folder.path()));

    for (const char* key : kKeys) {
        SCOPED_TRACE(key);
        const std::optional<std::string> full = recorded(reference.bare(), key);
        const std::optional<std::string> cut = recorded(folder.bare(), key);
        ASSERT_TRUE(full && cut);
        ASSERT_GT(full->size(), 4096u) << "the stream is too short to fill the disk";
        // What reached the disk is the beginning of the whole file, and no more than fits.
        EXPECT_FALSE(cut->empty());
        EXPECT_LE(cut->size(), 4096u);
        EXPECT_EQ(full->compare(0, cut->size(), *cut), 0);
    }
}

}  // namespace
