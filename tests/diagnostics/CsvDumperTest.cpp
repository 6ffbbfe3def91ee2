// The trajectory recorder: file names, the number format, registration rules, failed opens,
// switching off, closing, and rows that are on disk as soon as they are written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "diagnostics/CsvDumper.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

using lunavel::CsvDumper;
using lunavel::testing::readWholeFile;
using lunavel::testing::TempFolder;

constexpr std::time_t k230307080509 = 1678169109;  // 2023-03-07 08:05:09 at UTC+2
// The dumper takes its clock as a function, so the time it returns lives in a global that tests
// move forward by hand. SetUp puts it back, which keeps one test's steps out of the next.
std::time_t gNow = k230307080509;
std::time_t testClock() { return gNow; }

const char* const kKey = "trajectory_original";
const char* const kHeader = "original x,original y";

// Sorted because directory iteration has no defined order and the tests compare whole lists.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Local time is a fixed UTC+2 zone in these tests, so that the time stamps are known.
class CsvDumperTest : public ::testing::Test {
protected:
    // In a POSIX TZ string the sign is reversed: "LNV-2" is a zone two hours ahead of UTC. tzset
    // makes the C library take up the new value.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        // Whether TZ was set is remembered apart from its value, and the text is copied because
        // setenv may invalidate the pointer from getenv.
        if (hadTz_) {
            oldTz_ = tz;
        }
        setenv("TZ", "LNV-2", 1);
        tzset();
        gNow = k230307080509;
    }
    void TearDown() override {
        if (hadTz_) {
            setenv("TZ", oldTz_.c_str(), 1);
        } else {
            // Setting an empty TZ would not be the same as having none: unset means the system's
            // default zone, so the variable has to be removed.
            unsetenv("TZ");
        }
        tzset();
    }

    // The folder's path ends in a separator, so the key can follow directly. The default stamp is
    // the time that SetUp gives the clock.
    std::string fileOf(const std::string& key, const char* stamp = "230307080509") const {
        return folder.path() + key + "_" + stamp + ".csv";
    }

    TempFolder folder;

private:
    bool hadTz_ = false;
    std::string oldTz_;
};

TEST_F(CsvDumperTest, FileNameIsFolderKeyAndLocalTimeStamp) {
    struct Case {
        std::time_t when;
        const char* name;
    };
    // The second case is 2009-01-02 03:04:05 in the test zone, with one-digit fields throughout.
    // In the third it is 23:00 in UTC, and the two hours move it over the year's end, so a name
    // built from UTC would start with 221231.
    const Case cases[] = {
        {k230307080509, "trajectory_original_230307080509.csv"},
        {1230858245, "trajectory_original_090102030405.csv"},  // every field padded to two digits
        {1672527600, "trajectory_original_230101010000.csv"},  // still 2022-12-31 in UTC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, because the check below expects to find exactly one file.
        TempFolder own;
        gNow = c.when;
        CsvDumper dumper(true, own.path(), testClock);
        dumper.addFile(kKey, kHeader);
        EXPECT_TRUE(dumper.isRegistered(kKey));
        EXPECT_EQ(filesIn(own.bare()), std::vector<std::string>{c.name});
        // Read while the dumper is still alive: the header is on disk once addFile returns.
        EXPECT_EQ(readWholeFile(own.path() + c.name), "original x,original y\n");
    }
}

struct NumberCase {
    double value;
    const char* text;
};

// Six significant digits turn 1234.5678 into 1234.57. The exponent form starts when the decimal
// exponent reaches 6 or falls below -4, so 1234567 becomes 1.23457e+06 and 0.00001234 becomes
// 1.234e-05, while 0.0001 stays plain. Both the point and the comma locale tests use this table.
const NumberCase kNumberCases[] = {
    {960.5, "960.5"},
    {1920.0, "1920"},
    {1234.5678, "1234.57"},
    {123456.7, "123457"},
    {1234567.0, "1.23457e+06"},
    {0.0001, "0.0001"},
    {0.00001234, "1.234e-05"},
    {0.0, "0"},
    {-0.0, "-0"},
    {static_cast<double>(0.1f), "0.1"},  // the widening of a float coordinate stays hidden
    {-540.25, "-540.25"},
    {std::numeric_limits<double>::infinity(), "inf"},
};

TEST_F(CsvDumperTest, NumbersInSixSignificantDigits) {
    CsvDumper dumper(true, folder.path(), testClock);
    dumper.addFile(kKey, kHeader);
    std::string expected = std::string(kHeader) + "\n";
    for (const NumberCase& c : kNumberCases) {
        SCOPED_TRACE(c.text);
        dumper.writeRow(kKey, {c.value});
        expected += std::string(c.text) + "\n";
        // Each row is in the file by the time writeRow returns.
        EXPECT_EQ(readWholeFile(fileOf(kKey)), expected);
    }
}

// Switches the C and the C++ global locale to one whose decimal mark is a comma, for its lifetime.
class CommaLocale {
public:
    // The locale name is copied into a string, since the buffer returned by setlocale may be
    // overwritten by the next call.
    CommaLocale() : oldGlobal_(std::locale()), oldC_(std::setlocale(LC_ALL, nullptr)) {
        // Systems spell these locale names differently, so several are tried. The first that
        // exists and really has a comma as its decimal mark wins.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"}) {
            if (std::setlocale(LC_ALL, name) != nullptr && std::string(std::localeconv()->decimal_point) == ",") {
                // Needed in addition to setlocale, because C++ streams take their format from the
                // global std::locale at the time they are created.
                std::locale::global(std::locale(name));
                name_ = name;
                return;
            }
        }
        // A candidate may have been accepted by setlocale and then failed the comma check, so the
        // old C locale is put back. name_ stays empty, which tells the test to skip.
        std::setlocale(LC_ALL, oldC_.c_str());
    }
    ~CommaLocale() {
        // Setting a named C++ global locale also changes the C locale, so the C locale is restored
        // last to have the final word.
        std::locale::global(oldGlobal_);
        std::setlocale(LC_ALL, oldC_.c_str());
    }
    // A copy would restore the locales a second time, possibly after something else had changed
    // them.
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // Empty when the machine has no such locale.
    const std::string& name() const { return name_; }

private:
    std::locale oldGlobal_;
    std::string oldC_;
    std::string name_;
};

TEST_F(CsvDumperTest, NumbersKeepTheirPointUnderACommaLocale) {
    const CommaLocale locale;
    if (locale.name().empty()) {
        GTEST_SKIP() << "no locale with a comma decimal mark here (generate one: localedef -i de_DE -f UTF-8 "
                        "de_DE.UTF-8)";
    }
    // snprintf follows the C locale, so it shows that the switch took effect. Without this proof
    // the test could pass under an ordinary point locale.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 960.5);
    ASSERT_STREQ(probe, "960,5") << "the process must really be under " << locale.name();

    CsvDumper dumper(true, folder.path(), testClock);
    dumper.addFile(kKey, kHeader);
    // Two values in one row, because the comma is also the separator: with a decimal comma this
    // row would read 960,5,1,5 and look like four values.
    dumper.writeRow(kKey, {960.5, 1.5});
    std::string expected = std::string(kHeader) + "\n960.5,1.5\n";
    for (const NumberCase& c : kNumberCases) {
        dumper.writeRow(kKey, {c.value});
        expected += std::string(c.text) + "\n";
    }
    EXPECT_EQ(readWholeFile(fileOf(kKey)), expected);
}

// Whatever the value, a row holds what "%g" writes in the C locale.
TEST_F(CsvDumperTest, NumbersAreWhatTheCLocalesDefaultFormattingWrites) {
    // Chosen around the places where the format changes. At six digits 999999.5 rounds up to 1e+06
    // while 999999.4999 gives 999999, and the values near 0.0001 test the same step at the small
    // end. NaN, infinities and the extremes of double are included as well.
    std::vector<double> values = {std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::lowest(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  999999.5,
                                  999999.4999,
                                  9.999995e-5,
                                  9.9999949e-5,
                                  0.00009999995,
                                  1e-4,
                                  1e6,
                                  100000.0,
                                  123456.5,
                                  0.5,
                                  2.5e-7,
                                  static_cast<double>(1920.123f),
                                  static_cast<double>(-0.3f)};
    // A fixed seed gives the same values in every run, so a failure can be repeated.
    std::mt19937_64 random(20231224);
    for (int i = 0; i < 4000; ++i) {
        double fromBits = 0.0;
        const uint64_t bits = random();
        // Reads 64 random bits as a double, which can yield any magnitude, a subnormal, an
        // infinity or a NaN. memcpy does this without breaking the aliasing rules.
        std::memcpy(&fromBits, &bits, sizeof fromBits);
        values.push_back(fromBits);
        // Coordinates as the engine has them: floats of a few thousand pixels, widened.
        const double pixels = static_cast<double>(bits % 8000000) / 1000.0 - 4000.0;
        // The values run from -4000 to 3999.999 in steps of 0.001. Going through float adds the
        // rounding error that real coordinates carry.
        values.push_back(static_cast<double>(static_cast<float>(pixels)));
        // The upper 52 bits fit a double exactly. Scaling them by a power of two between -80 and
        // -17 spreads the values from tiny fractions up to just under 2 to the power 35.
        values.push_back(std::ldexp(static_cast<double>(bits >> 12), static_cast<int>(bits % 64) - 80));
    }
    CsvDumper dumper(true, folder.path(), testClock);
    dumper.addFile(kKey, kHeader);
    std::string expected = std::string(kHeader) + "\n";
    for (const double value : values) {
        dumper.writeRow(kKey, {value});
        char text[64];
        // The reference value depends on the C locale of the process, which is why CommaLocale has
        // to restore it when its test ends.
        std::snprintf(text, sizeof text, "%g", value);
        expected += std::string(text) + "\n";
    }
    EXPECT_EQ(readWholeFile(fileOf(kKey)), expected);
}

// The number of values is not checked against the header: under two columns, rows of one and three
// values are written as given. An empty row still produces its line break.
TEST_F(CsvDumperTest, RowsJoinTheirValuesWithCommasOnly) {
    CsvDumper dumper(true, folder.path(), testClock);
    dumper.addFile(kKey, kHeader);
    dumper.writeRow(kKey, {960.5, 540.25});
    dumper.writeRow(kKey, {});
    dumper.writeRow(kKey, {7.0});
    dumper.writeRow(kKey, {1.0, -2.0, 3.5});
    EXPECT_EQ(readWholeFile(fileOf(kKey)), "original x,original y\n960.5,540.25\n\n7\n1,-2,3.5\n");
}

TEST_F(CsvDumperTest, EachKeyHasItsOwnFileAndUnknownKeysAreDropped) {
    CsvDumper dumper(true, folder.path(), testClock);
    dumper.addFile("trajectory_original", "original x,original y");
    dumper.addFile("trajectory_smoothed", "smoothed x,smoothed y");
    dumper.writeRow("trajectory_original", {1.0, 2.0});
    dumper.writeRow("trajectory_smoothed", {3.0, 4.0});
    // An unregistered key neither opens a file nor disturbs the others, so a caller may write
    // without asking isRegistered first.
    dumper.writeRow("trajectory_unknown", {5.0, 6.0});
    EXPECT_FALSE(dumper.isRegistered("trajectory_unknown"));
    EXPECT_EQ(filesIn(folder.bare()), (std::vector<std::string>{"trajectory_original_230307080509.csv",
                                                                "trajectory_smoothed_230307080509.csv"}));
    EXPECT_EQ(readWholeFile(fileOf("trajectory_original")), "original x,original y\n1,2\n");
    EXPECT_EQ(readWholeFile(fileOf("trajectory_smoothed")), "smoothed x,smoothed y\n3,4\n");
}

TEST_F(CsvDumperTest, SecondRegistrationOfAKeyChangesNothing) {
    CsvDumper dumper(true, folder.path(), testClock);
    dumper.addFile(kKey, kHeader);
    dumper.writeRow(kKey, {1.0});
    // Moves the clock so that a second open would get another file name. If the key were
    // registered anew, the folder listing would show it.
    gNow += 5;
    dumper.addFile(kKey, "another header");
    dumper.writeRow(kKey, {2.0});
    EXPECT_EQ(filesIn(folder.bare()), std::vector<std::string>{"trajectory_original_230307080509.csv"});
    EXPECT_EQ(readWholeFile(fileOf(kKey)), "original x,original y\n1\n2\n");
}

// The folder argument is really a prefix: "dump" becomes the start of the file name. To name a
// directory, it has to end in a separator.
TEST_F(CsvDumperTest, FolderIsGluedToTheKeyWithoutASeparator) {
    CsvDumper dumper(true, folder.bare() + "/dump", testClock);
    dumper.addFile(kKey, kHeader);
    EXPECT_EQ(filesIn(folder.bare()), std::vector<std::string>{"dumptrajectory_original_230307080509.csv"});
}

TEST_F(CsvDumperTest, EmptyFolderMeansTheCurrentDirectory) {
    const fs::path previous = fs::current_path();
    // The working directory belongs to the whole process, so it is changed back before the checks.
    // The inner scope destroys the dumper first.
    fs::current_path(folder.bare());
    {
        CsvDumper dumper(true, "", testClock);
        dumper.addFile(kKey, kHeader);
        dumper.writeRow(kKey, {1.0});
    }
    fs::current_path(previous);
    EXPECT_EQ(readWholeFile(fileOf(kKey)), "original x,original y\n1\n");
}

// A failed open leaves no trace in the dumper, and the missing folder is not created. Once the
// folder exists, registering the same key again works, so the failure is not remembered.
TEST_F(CsvDumperTest, FailedOpenRegistersNothingAndALaterRegistrationTriesAgain) {
    const std::string missing = folder.path() + "missing/";
    CsvDumper dumper(true, missing, testClock);
    dumper.addFile(kKey, kHeader);
    EXPECT_FALSE(dumper.isRegistered(kKey));
    dumper.writeRow(kKey, {1.0});
    EXPECT_FALSE(fs::exists(missing));

    fs::create_directory(missing);
    // 61 seconds carry 08:05:09 to 08:06:10, which shows that the stamp is taken at the
    // registration that succeeds, not when the dumper is constructed.
    gNow += 61;
    dumper.addFile(kKey, kHeader);
    EXPECT_TRUE(dumper.isRegistered(kKey));
    dumper.writeRow(kKey, {2.0});
    EXPECT_EQ(filesIn(missing), std::vector<std::string>{"trajectory_original_230307080610.csv"});
    EXPECT_EQ(readWholeFile(missing + "trajectory_original_230307080610.csv"), "original x,original y\n2\n");
}

// A dumper that is switched off accepts the same calls and ignores them, so callers need no
// condition around them. No file is created, not even one with just a header.
TEST_F(CsvDumperTest, SwitchedOffDumperWritesNothing) {
    CsvDumper dumper(false, folder.path(), testClock);
    dumper.addFile(kKey, kHeader);
    dumper.writeRow(kKey, {1.0, 2.0});
    dumper.closeAll();
    EXPECT_FALSE(dumper.enabled());
    EXPECT_FALSE(dumper.isRegistered(kKey));
    EXPECT_TRUE(filesIn(folder.bare()).empty());
}

// closeAll forgets the keys but does not switch the dumper off, so a key can be registered again
// later.
TEST_F(CsvDumperTest, AfterCloseAllRowsAreDroppedAndRegistrationOpensANewFile) {
    CsvDumper dumper(true, folder.path(), testClock);
    dumper.addFile(kKey, kHeader);
    dumper.writeRow(kKey, {1.0});
    dumper.closeAll();
    EXPECT_FALSE(dumper.isRegistered(kKey));
    dumper.writeRow(kKey, {2.0});
    EXPECT_EQ(readWholeFile(fileOf(kKey)), "original x,original y\n1\n");

    // One second is enough for a new name. Without it the second registration would open the same
    // path and empty the finished file.
    gNow += 1;
    dumper.addFile(kKey, kHeader);
    dumper.writeRow(kKey, {3.0});
    EXPECT_EQ(filesIn(folder.bare()), (std::vector<std::string>{"trajectory_original_230307080509.csv",
                                                                "trajectory_original_230307080510.csv"}));
    EXPECT_EQ(readWholeFile(fileOf(kKey)), "original x,original y\n1\n");
    EXPECT_EQ(readWholeFile(fileOf(kKey, "230307080510")), "original x,original y\n3\n");
}

// Stamps go down to whole seconds, so two dumpers with the same folder and key can meet on one
// path. Opening truncates the file even while the first dumper still has it open, and the row
// written before is gone.
TEST_F(CsvDumperTest, SamePathInTheSameSecondEmptiesTheEarlierFile) {
    CsvDumper first(true, folder.path(), testClock);
    first.addFile(kKey, kHeader);
    first.writeRow(kKey, {1.0});
    CsvDumper second(true, folder.path(), testClock);
    second.addFile(kKey, "second header");
    EXPECT_EQ(readWholeFile(fileOf(kKey)), "second header\n");
}

// Read back through another descriptor while the dumper still holds the file: the row has left the
// process's buffers, so it survives a process that ends without destroying the dumper. (No fork: the
// suite also runs under user-mode emulation, where a forked child hangs.)
TEST_F(CsvDumperTest, RowsReachTheFileAsSoonAsWriteRowReturns) {
    CsvDumper dumper(true, folder.path(), testClock);
    dumper.addFile(kKey, kHeader);
    EXPECT_EQ(readWholeFile(fileOf(kKey)), "original x,original y\n");
    dumper.writeRow(kKey, {960.5, 540.25});
    EXPECT_EQ(readWholeFile(fileOf(kKey)), "original x,original y\n960.5,540.25\n");
    dumper.writeRow(kKey, {1.0});
    EXPECT_EQ(readWholeFile(fileOf(kKey)), "original x,original y\n960.5,540.25\n1\n");
}

// Looks for the dumper's descriptor through /proc/self/fd, where Linux lists each open descriptor
// as a link to its file. The close-on-exec flag keeps a program started by the host process from
// inheriting the open file.
TEST_F(CsvDumperTest, FileIsClosedOnExec) {
    CsvDumper dumper(true, folder.path(), testClock);
    dumper.addFile(kKey, kHeader);
    // The links hold resolved paths, so the expected path must be resolved too, or a symbolic link
    // in the temporary folder's path would prevent a match.
    const fs::path target = fs::canonical(fileOf(kKey));
    int found = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path linked = fs::read_symlink(entry.path(), error);
        // A descriptor can be closed between listing and reading its link, so a read error skips
        // the entry instead of failing the test.
        if (error || linked != target) {
            continue;
        }
        ++found;
        // The name of the directory entry is the descriptor number itself.
        const int flags = fcntl(std::stoi(entry.path().filename().string()), F_GETFD);
        EXPECT_NE(flags & FD_CLOEXEC, 0);
    }
    // Exactly one match also proves that the flag check above ran; with no match the loop would
    // pass without testing anything.
    EXPECT_EQ(found, 1);
}

}  // namespace
