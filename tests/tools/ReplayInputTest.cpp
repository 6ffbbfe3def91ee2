// Reading device logs and CSV files back into frame records.
#include <android/log.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "read/CsvReader.h"
#include "read/Input.h"
#include "read/LogParser.h"
#include "read/LogRouter.h"
#include "read/Numbers.h"
#include "run/Runner.h"
#include "support/Fixtures.h"

namespace lunavel::replay {
namespace {

using lunavel::testing::makeFrame;

// The library's own lines for a few frames: engine start, records and results.
std::vector<RecordedLine> libraryLines(const std::vector<SmoothInfo>& frames) {
    // One event is made for each frame, with nothing but its frame set. The lines come from a real
    // run through runStream, so these tests read what the library writes and not a copy of its
    // wording.
    Stream stream;
    for (const SmoothInfo& frame : frames) {
        Event event;
        event.frame = frame;
        stream.events.push_back(event);
    }
    LogRecorder recorder;
    // The sink has to be in place before runStream, or the recorder misses the engine's first
    // lines. It is declared after the recorder it points to, so it is destroyed first and does not
    // outlive it.
    ScopedLogSink sink(&recorder);
    runStream(stream, RunConfig{});
    return recorder.lines();
}

// A frame whose values make mistakes show. The index is above 2147483647, so reading it as 32 bits
// changes it, and width and height differ in each pair, so a swap is noticed. The fractions are
// all multiples of a quarter, which decimal text and float both hold exactly, so expectSameFrame
// can compare without a tolerance.
SmoothInfo oddFrame() {
    SmoothInfo frame = makeFrame(123456789012LL, 977.25f, 431.5f);
    frame.recordStatus = 1;
    frame.eisInfo = EisInfo{2000, 1200, 1800, 1000, {{0.5f, -1.25f}, {2.0f, 0.0f}, {-0.75f, 3.5f}, {0.0f, -4.0f}}};
    frame.trackingInfo.rotation = 1;
    frame.trackingInfo.trackingInputWidth = 1000;
    frame.trackingInfo.trackingInputHeight = 600;
    frame.trackingInfo.cropWindowWidth = 333;
    frame.trackingInfo.cropWindowHeight = 222;
    return frame;
}

// Compares field by field with exact equality, and goes on after a mismatch so that one run lists
// all differing fields. NaN never equals itself and -0 equals 0, so a frame with such a centre
// needs isnan and signbit checks instead, as in the CSV test.
void expectSameFrame(const SmoothInfo& a, const SmoothInfo& b) {
    EXPECT_EQ(a.frameIndex, b.frameIndex);
    EXPECT_EQ(a.recordStatus, b.recordStatus);
    EXPECT_EQ(a.eisInfo.eisInputWidth, b.eisInfo.eisInputWidth);
    EXPECT_EQ(a.eisInfo.eisInputHeight, b.eisInfo.eisInputHeight);
    EXPECT_EQ(a.eisInfo.eisOutputWidth, b.eisInfo.eisOutputWidth);
    EXPECT_EQ(a.eisInfo.eisOutputHeight, b.eisInfo.eisOutputHeight);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(a.eisInfo.cornerPointsDiff[c].x, b.eisInfo.cornerPointsDiff[c].x) << "corner " << c;
        EXPECT_EQ(a.eisInfo.cornerPointsDiff[c].y, b.eisInfo.cornerPointsDiff[c].y) << "corner " << c;
    }
    EXPECT_EQ(a.trackingInfo.rotation, b.trackingInfo.rotation);
    EXPECT_EQ(a.trackingInfo.trackingInputWidth, b.trackingInfo.trackingInputWidth);
    EXPECT_EQ(a.trackingInfo.trackingInputHeight, b.trackingInfo.trackingInputHeight);
    EXPECT_EQ(a.trackingInfo.centerPoint.x, b.trackingInfo.centerPoint.x);
    EXPECT_EQ(a.trackingInfo.centerPoint.y, b.trackingInfo.centerPoint.y);
    EXPECT_EQ(a.trackingInfo.cropWindowWidth, b.trackingInfo.cropWindowWidth);
    EXPECT_EQ(a.trackingInfo.cropWindowHeight, b.trackingInfo.cropWindowHeight);
}

TEST(ReplayLogInput, ReadsRecordsInEveryLogcatFormatAmongForeignLines) {
    const SmoothInfo frame = oddFrame();
    const std::vector<RecordedLine> lines = libraryLines({frame});
    std::string record;
    for (const RecordedLine& line : lines) {
        if (line.message.find("[checkSmoothInfo.") == 0) {
            record = line.message;
        }
    }
    // An empty record would make the cases below bare headers, and their failures would point at
    // the parser instead of at the missing library line.
    ASSERT_FALSE(record.empty());

    struct Case {
        const char* format;
        std::string line;
    };
    // The same record under different headers. In "process" the tag stands after the message, so
    // it has to be cut off the end; in "raw" there is no tag and only the message tells whose line
    // it is; in "crlf" a carriage return is left at the end of the line.
    const std::vector<Case> cases = {
        {"threadtime", "06-11 14:00:01.250  4242  4317 I Smooth_ALGO: " + record},
        {"brief", "I/Smooth_ALGO( 4242): " + record},
        {"time", "06-11 14:00:01.250 I/Smooth_ALGO( 4242): " + record},
        {"tag", "I/Smooth_ALGO: " + record},
        {"process", "I( 4242) " + record + "  (Smooth_ALGO)"},
        {"raw", record},
        {"crlf", "06-11 14:00:01.250  4242  4317 I Smooth_ALGO: " + record + "\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string text =
            "--------- beginning of main\n"
            "06-11 14:00:01.249  1000  1000 D CameraHal: frame 12 queued\n"
            // Another tag quoting the library's text is not the library's line.
            "06-11 14:00:01.249  1000  1000 I Echo: " +
            record + "\n" + c.line + "\n06-11 14:00:01.251  1000  1000 W CameraHal: slow frame\n";
        const Stream stream = parseInputText(text, "device.log", Geometry{});
        EXPECT_EQ(stream.format, "log");
        ASSERT_EQ(stream.frameCount(), 1u);
        const Event& event = stream.events.back();
        EXPECT_EQ(event.line, 4);
        expectSameFrame(event.frame, frame);
    }
}

// The middle frame has its centre at (0, 0), which the library refuses. The five events expected
// are the engine start, frames 10, 11 and 12, and the reset; result lines add no events but are
// attached to the frame they belong to.
TEST(ReplayLogInput, ThreadtimeAndBriefExcerptKeepsEnginesResetsAndResults) {
    const std::vector<RecordedLine> lines =
        libraryLines({makeFrame(10, 960.0f, 540.0f), makeFrame(11, 0.0f, 0.0f), makeFrame(12, 961.0f, 541.0f)});
    std::string text = "06-11 14:00:00.000  1000  1000 I ActivityManager: Start proc camera\n";
    int sequence = 0;
    for (const RecordedLine& line : lines) {
        // Alternate the two formats, as logs pasted from two sources do.
        text += (sequence % 2 == 0 ? threadtimeLine(line, sequence) : briefLine(line)) + "\n";
        // The foreign text has a bracketed name and number like the library's own heads, so the
        // tag has to decide, not the shape of the message.
        text += "I/OtherTag( 1000): unrelated [x.1] text\n";
        ++sequence;
    }
    // Written by hand because libraryLines feeds in frames only, so its run has no reset to log.
    // The 4 is the priority, ANDROID_LOG_INFO.
    text += threadtimeLine(RecordedLine{4, "Smooth_ALGO", "[reset.61  ] Lunavel LOG: Smooth reset."}, 99) + "\n";

    const Stream stream = parseInputText(text, "excerpt.log", Geometry{});
    // An assertion that stops the test, since the checks below index events 0 to 4.
    ASSERT_EQ(stream.events.size(), 5u);
    EXPECT_EQ(stream.events[0].kind, EventKind::NewEngine);
    ASSERT_TRUE(stream.events[0].algoInfo.has_value());
    EXPECT_EQ(stream.events[0].algoInfo->delayNum, 0);
    EXPECT_EQ(stream.events[1].frame.frameIndex, 10);
    ASSERT_TRUE(stream.events[1].logged.has_value());
    // The logged centre is kept as the text of the log, with its six decimals, and not only as a
    // number.
    EXPECT_EQ(stream.events[1].logged->centerXText, "960.000000");
    EXPECT_EQ(stream.events[1].logged->cropWindowWidth, 400);
    // A refused frame and a frame without a logged result are told apart: the refusal sets
    // loggedRefused and leaves logged empty.
    EXPECT_TRUE(stream.events[2].loggedRefused);
    EXPECT_FALSE(stream.events[2].logged.has_value());
    EXPECT_EQ(stream.events[3].frame.trackingInfo.centerPoint.x, 961.0f);
    EXPECT_TRUE(stream.events[3].logged.has_value());
    EXPECT_EQ(stream.events[4].kind, EventKind::Reset);
    EXPECT_TRUE(stream.hasLoggedResults);
}

// The library's lines in FORMAT after another program's line, with ENTRY put in after the line at AFTER (or
// in its place with REPLACE): the text, and where ENTRY's message stands (1-based line and column).
struct LogWith {
    std::string text;
    // Zero means that the entry has not been placed yet; real lines and columns start at 1.
    // logWith relies on this to keep the first match.
    int line = 0;
    int column = 0;
};

// Works in two passes: first it puts the entries in order, then it formats them one by one while
// counting lines. Positions are taken from the formatted text and not from a table of header
// widths, so they hold for whatever header logcatEntry writes.
LogWith logWith(const std::vector<RecordedLine>& lines, LogcatFormat format, std::size_t after,
                const RecordedLine& entry, bool replace) {
    std::vector<RecordedLine> all = {RecordedLine{ANDROID_LOG_DEBUG, "CameraHal", "frame 12 queued"}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // With replace the line at AFTER is left out and ENTRY takes its place; without it both
        // are kept, ENTRY second.
        if (!(replace && i == after)) {
            all.push_back(lines[i]);
        }
        if (i == after) {
            all.push_back(entry);
        }
    }
    LogWith log;
    int lineNo = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string text = logcatEntry(all[i], format, static_cast<int>(i)) + "\n";
        // The tag is compared as well as the message, so the same text under another tag is not
        // mistaken for ENTRY.
        if (log.line == 0 && all[i].message == entry.message && all[i].tag == entry.tag) {
            const std::size_t at = text.find(entry.message);
            // lineNo is the number of lines before this entry. Newlines between the entry's start
            // and its message are added, since a format may put the header on a line of its own.
            log.line = lineNo + 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
            // The column counts from the last newline before the message, or from the entry's
            // start if there is none. A message at offset 22 of a one-line entry is at column 23;
            // one right after a header line's newline is at column 1.
            log.column =
                static_cast<int>(at - (text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1)) + 1;
        }
        lineNo += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        log.text += text;
    }
    return log;
}

TEST(ReplayLogInput, ALineUnderTheLibraryTagThatIsNoneOfItsLinesIsAnErrorAtItsLine) {
    const std::vector<RecordedLine> lines =
        libraryLines({makeFrame(10, 960.0f, 540.0f), makeFrame(11, 961.0f, 541.0f), makeFrame(12, 962.0f, 542.0f)});
    std::size_t second = 0;
    // Finds the second frame record, so that good records stand both before and after the line to
    // be garbled. The counter moves only on a match, because && skips it otherwise.
    for (std::size_t i = 0, records = 0; i < lines.size(); ++i) {
        if (lines[i].message.find("[checkSmoothInfo.") == 0 && ++records == 2) {
            second = i;
        }
    }
    // Zero stands for "not found": the second record has at least the first one before it, so its
    // index cannot be 0.
    ASSERT_NE(second, 0u);
    const std::string record = lines[second].message;
    // The length of the bracketed head with its closing "] ", so substr(0, head) keeps the head
    // whole and the garbled text starts right behind it.
    const std::size_t head = record.find("] ") + 2;
    struct Garble {
        const char* what;
        std::string message;
        bool headKept;  // without a tag, only the head says whose line it is
    };
    // Both garbles keep the record's tail from ", eisInfo" on, so much of the line still looks
    // right. The literals are split because a hex escape takes in all hex digits that follow: in
    // "\x8fck" the c would become part of the number.
    const std::vector<Garble> garbles = {
        {"marker and fields",
         record.substr(0, head) +
             "Lu\x8e"
             "vel L#G: frame\x01"
             "ndex[1?]" +
             record.substr(record.find(", eisInfo")),
         true},
        {"head, marker and fields",
         "[ch\x8f"
         "ckSmoothInfo" +
             record.substr(record.find('.'), head - record.find('.')) + "Lunavel LOG frameIndex[11]" +
             record.substr(record.find(", eisInfo")),
         false},
    };
    for (const LogcatFormat format : kLogcatFormats) {
        // These two formats print no tag, so a line there can be claimed for the library by its
        // message alone.
        const bool tagged = format != LogcatFormat::Thread && format != LogcatFormat::Raw;
        for (const Garble& garble : garbles) {
            SCOPED_TRACE(std::string(logcatFormatName(format)) + ", " + garble.what);
            const RecordedLine garbled{ANDROID_LOG_INFO, "Smooth_ALGO", garble.message};
            // Without a tag and with the head garbled, nothing marks the line as the library's, so
            // no error can be expected and the combination is left out.
            if (tagged || garble.headKept) {
                const LogWith log = logWith(lines, format, second, garbled, true);
                // Only the start of the error is compared: position, reason and the first 12
                // characters of the quoted message. How the rest of the garbled bytes is shown is
                // left open.
                const std::string expected =
                    "device.log:" + std::to_string(log.line) + ":" + std::to_string(log.column) + ": " +
                    (tagged ? "a line under the tag Smooth_ALGO that is none of the library's lines: "
                            : "a line of checkSmoothInfo that is none of its messages: ") +
                    quoted(garble.message).substr(0, 12);
                try {
                    parseInputText(log.text, "device.log", Geometry{});
                    // Reached only if the parser accepted the garbled line; without it a missing
                    // exception would pass unnoticed.
                    ADD_FAILURE() << "no error";
                } catch (const InputError& error) {
                    EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected);
                }
            }
            if (tagged) {
                // The same line under another tag, even one that starts like the library's, is another program's.
                const LogWith log = logWith(lines, format, second,
                                            RecordedLine{ANDROID_LOG_INFO, "Smooth_ALGO_HAL", garble.message}, false);
                EXPECT_EQ(parseInputText(log.text, "device.log", Geometry{}).frameCount(), 3u);
            }
        }
        // And the library's lines themselves read in this format, the error line among them.
        const RecordedLine refused{ANDROID_LOG_ERROR, "Smooth_ALGO",
                                   "[transferToEISCoord.16  ] EIS input image size less than tracking input image: "
                                   "EIS[1920 1080], tracking[3840 2160]"};
        const Stream stream =
            parseInputText(logWith(lines, format, second, refused, false).text, "device.log", Geometry{});
        EXPECT_EQ(stream.frameCount(), 3u) << logcatFormatName(format);
        EXPECT_TRUE(stream.hasLoggedResults) << logcatFormatName(format);
    }
}

// Geometry supplies the sizes that the file has no column for, and a column wins over it:
// eisOutputWidth is 1500 from the row and not 1440, while eisOutputHeight stays 810. The six sizes
// all differ, so a mix-up cannot cancel out.
TEST(ReplayCsvInput, ReordersColumnsAndFillsWhatIsMissing) {
    Geometry geometry;
    geometry.trackingWidth = 1280;
    geometry.trackingHeight = 720;
    geometry.eisInputWidth = 1600;
    geometry.eisInputHeight = 900;
    geometry.eisOutputWidth = 1440;
    geometry.eisOutputHeight = 810;
    // The columns are out of order, and one name has a space before it that must not count as part
    // of the name. With no frameIndex column, rows are numbered from 0.
    const std::string text =
        "cropWindowHeight, centerPointY,rotation,centerPointX,cropWindowWidth,eisOutputWidth\n"
        "300,540.5,1,960.25,400,1500\n"
        "301,-0,0,nan,401,1501\n";
    const Stream stream = parseInputText(text, "frames.csv", geometry);
    EXPECT_EQ(stream.format, "csv");
    ASSERT_EQ(stream.events.size(), 2u);

    SmoothInfo expected{};
    expected.frameIndex = 0;
    expected.eisInfo = EisInfo{1600, 900, 1500, 810, {}};
    expected.trackingInfo = TrackingInfo{1, 1280, 720, {960.25f, 540.5f}, 400, 300};
    expectSameFrame(stream.events[0].frame, expected);
    EXPECT_EQ(stream.events[0].line, 2);

    // Checked by hand because of the nan and the -0. The sign has to survive even though "-0" is
    // written like an integer; parsing it as one would lose it.
    const SmoothInfo& second = stream.events[1].frame;
    EXPECT_EQ(second.frameIndex, 1);
    EXPECT_TRUE(std::isnan(second.trackingInfo.centerPoint.x));
    EXPECT_TRUE(std::signbit(second.trackingInfo.centerPoint.y));
    EXPECT_EQ(second.trackingInfo.cropWindowHeight, 301);
}

TEST(ReplayInputErrors, NameTheLineAndColumn) {
    const char* header = "centerPointX,centerPointY,cropWindowWidth,cropWindowHeight\n";
    const std::string record = "[checkSmoothInfo.27  ] Lunavel LOG: frameIndex[12x], eisInfo.eisInputWidth[1920]";
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    // Columns count from 1 and point at the value, not at the row. In "bad log value" 46
    // characters of logcat header, 23 of head, 13 of "Lunavel LOG: " and 11 of "frameIndex[" come
    // before it, giving column 94. A short row is reported just past its end: "1,2,3" has 5
    // characters, hence 6. 4294967296 is 2^32, which would wrap to 0 if it were cut to 32 bits.
    const std::vector<Case> cases = {
        {"bad number", std::string(header) + "1,2,3,4\n5,abc,7,8\n",
         "in:3:3: cannot read \"abc\" as a number for centerPointY"},
        {"int out of range", std::string(header) + "1,2,3,4294967296\n",
         "in:2:7: cannot read \"4294967296\" as a 32-bit integer for cropWindowHeight"},
        {"short row", std::string(header) + "1,2,3\n", "in:2:6: 3 fields where the header has 4"},
        {"empty line", std::string(header) + "1,2,3,4\n\n1,2,3,4\n", "in:3:1: empty line between rows"},
        {"unknown column", "centerPointX,centerPointY,cropWindowWidth,cropWindowHeight,ret\n1,2,3,4,0\n",
         "in:1:60: unknown column \"ret\""},
        {"missing column", "frameIndex,centerPointX,centerPointY,cropWindowWidth\n1,2,3,4\n",
         "in:1:1: required column \"cropWindowHeight\" missing"},
        {"bad log value", "06-11 14:00:01.250  4242  4317 I Smooth_ALGO: " + record + "\n",
         "in:1:94: cannot read \"12x\" as a 64-bit integer for frameIndex"},
        {"truncated log line",
         "I/Smooth_ALGO( 1): [getSmoothCropWindow.140 ] Lunavel LOG: [getSmoothCropWindow] Final Output, "
         "isResultValid: 1, cropCenter.x: 1.0\n",
         "in:1:128: expected a value followed by \", cropCenter.y: \" for cropCenter.x"},
        {"no records", "06-11 14:00:01.250  4242  4317 I CameraHal: nothing here\n",
         "in: no frame record of the library found (a checkSmoothInfo line under the tag Smooth_ALGO); is this "
         "a device log or a CSV with a header line?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            parseInputText(c.text, "in", Geometry{});
            ADD_FAILURE() << "no error";
        } catch (const InputError& error) {
            // The whole text is compared, so a change to the wording of an error has to be made
            // here too.
            EXPECT_EQ(std::string(error.what()), c.error);
        }
    }
}

}  // namespace
}  // namespace lunavel::replay
