/*
 * Turns the command line into an Options value, refuses combinations that make no sense, and hands
 * the run to the tune, sweep, video or replay command. Parsing goes through the arguments once and
 * leaves checks that involve several options to the end, so their order on the command line does
 * not matter. All checks on the command line come before the output folder is created or cleaned,
 * so a refused command leaves earlier results in place. A UsageError during those checks ends with
 * status 2, and a failure during the run with status 1.
 */
#include "Cli.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>

#include "ReplayCommand.h"
#include "SweepCommand.h"
#include "TuneCommand.h"
#include "VideoCommand.h"
#include "read/Numbers.h"
#include "run/RunTuning.h"
#include "run/Runner.h"
#include "run/Sweep.h"
#include "video/Loader.h"
#include "write/OutputFile.h"

namespace lunavel::replay {

namespace {

// Splits at the first x in either case and needs a whole positive number on both sides, so
// "1920x", "0x1080" and "1920x1080x2" are refused. The outputs may already be partly written when
// it throws, which is harmless only because the caller then gives up its Options.
void readSize(const std::string& option, const std::string& text, int32_t& width, int32_t& height) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos || !readInt32(text.substr(0, x), width) || !readInt32(text.substr(x + 1), height) ||
        width <= 0 || height <= 0) {
        throw UsageError(option + " wants WIDTHxHEIGHT in pixels, for example 1920x1080; got \"" + text + "\"");
    }
}

// Checks only that the text is a 32-bit whole number; limits such as a delay of 0 or more are left
// to the code that knows the option.
int32_t readInteger(const std::string& option, const std::string& text) {
    int32_t value = 0;
    if (!readInt32(text, value)) {
        throw UsageError(option + " wants a whole number; got \"" + text + "\"");
    }
    return value;
}

// Throws on the first conflict found. Whether a crop scale was given comes in separately, because
// Options has a place for it only inside the track request, which may be absent.
void checkVideoOptions(const Options& options, bool cropScaleGiven) {
    if (options.video.empty()) {
        // An offset of 0 is the default and cannot be told from one that was typed, so
        // "--video-offset 0" passes without a video.
        if (options.track || cropScaleGiven || !options.compareTuning.empty() || options.videoOffset != 0) {
            throw UsageError("--track, --crop-scale, --compare-tuning and --video-offset go with --video");
        }
        return;
    }
    // Comes before the finer checks, so a build without video support says so at once instead of
    // first asking for other options to be changed.
    if (!videoBuiltIn()) {
        throw UsageError(videoNotBuiltInMessage());
    }
    if (!options.sweep.empty()) {
        throw UsageError("--video shows one run and cannot be combined with --sweep");
    }
    // Together with the next check this leaves exactly one source of frames for a video run: the
    // given input or the tracker.
    if (options.track && !options.inputs.empty()) {
        throw UsageError("--track makes the frames from the video; it cannot be combined with --input");
    }
    if (!options.track && options.inputs.empty()) {
        throw UsageError("--video without --input needs --track box=X,Y,W,H[@FRAME] or --track faces");
    }
    if (options.track && options.videoOffset != 0) {
        throw UsageError("--video-offset pairs an --input with the video; tracked frames are the video's own");
    }
    if (cropScaleGiven && !options.track) {
        throw UsageError("--crop-scale sets the crop of a --track run");
    }
}

// The engine reads its file silently; say here when it will not take it.
void warnAboutTuning(const RunTuning& tuning) {
    // Only a warning: the run goes on, and the message tells the user which values it will use.
    if (!tuning.problem().empty()) {
        std::cerr << "lunavel-replay: warning: " << tuning.path() << " " << tuning.problem()
                  << "; the built-in defaults stand\n";
    }
}

}  // namespace

std::string usageText() {
    const std::string text = R"(usage: lunavel-replay [--input FILE]... [options]

Runs recorded or built-in frames through the crop-window smoothing engine and
shows what the window did: results.csv, plot.svg, report.html and a summary on
standard output.

Input (the format is told from the content):
  --input FILE          a device log holding the library's checkSmoothInfo lines
                        (tag Smooth_ALGO, any logcat line format, other lines
                        ignored), or a CSV whose header names SmoothInfo fields in
                        any order. Only centerPointX, centerPointY, cropWindowWidth
                        and cropWindowHeight are required. Without --input: the
                        built-in scenario. Repeatable with --sweep.
  --tracking-size WxH   sizes for CSV columns left out and for the scenario
                        (default 1920x1080)
  --eis-input WxH       default: the tracking size
  --eis-output WxH      default: the EIS input size

Engine:
  --tuning FILE.xml     tuning file, read as the engine reads its own (default:
                        the built-in defaults)
  --delay N             delayNum, the look-ahead in frames (default: the log's, else 0)
  --stream-type N       streamType (default: the log's, else 0)
  --dump                switch the engine's recorder on: trajectory_original_*.csv
                        and trajectory_smoothed_*.csv in the output folder

Video:
  --video FILE          a video (any file OpenCV's FFmpeg backend opens), the EIS
                        output image of the replayed frames: video frame k goes with
                        replayed frame k. Writes preview.mp4 (the whole frame with
                        the tracker's box and the window, and the viewer's crop).
                        Without --input it tracks a subject with --track.
  --video-offset N      video frame k + N goes with replayed frame k (default 0)
  --track box=X,Y,W,H[@FRAME]
                        follow the subject in that box from that frame (default 0)
                        with OpenCV's CSRT tracker
  --track faces         follow the face nearest the last one (Haar cascade)
  --crop-scale S        crop window = S x the tracker's box (default 2 for a box,
                        3 for faces); writes trajectory.csv, an --input for later
  --compare-tuning B.xml
                        adds a preview panel and a report column for tuning B

Output:
  --out DIR             output folder (default ./replay-out); what an earlier run
                        of the tool left in it is removed first; report.html
                        holds the whole run on one page

Sweep:
  --sweep NAME=V1,V2,... [NAME=...]
                        run every combination over every input, on all cores,
                        and write sweep.csv. NAME: a tuning key by its element
                        path (gaussianSigma, staticThres, holdRadius,
                        smoothBufferLen.noDelay, ...; smoothBufferLen sets both
                        buffer lengths) or delay (delayNum).
  --max-runs N          the most runs (inputs x combinations) a sweep makes
                        (default 10000); a larger sweep is refused

Tune:
  --tune                search tunings over the --input captures and write the
                        recommended pq_smooth.xml, tune.csv (every tuning tried)
                        and front.svg (the trade-off); see docs/tune.md
  --still FILE          the subject stands in this --input (repeatable); without
                        it every capture counts as still and as moving
  --budget N            at most N tunings (default 4000)
  --max-away N          longest hold with the subject outside the central half
                        (default 5 results)
  --per-axis            staticThres for x and y apart (refused while the tuning
                        file has one staticThres for both axes)
  --threads N           default: one per core
  --delay N             with --tune: the look-ahead the host allows, 0 to 100
                        (default 0)

  --help                this text

A log that holds the library's "Final Output" lines is compared with the replay
frame by frame at their six decimals. Malformed input (a line longer than
1 MiB included) is reported as FILE:LINE:COLUMN and ends the program with
status 1; a bad command line with 2.
)";
    // The note is added when the text is asked for, so the help shows the video options in every
    // build and says when this one cannot serve them.
    return videoBuiltIn() ? text : text + "\nNote: " + videoNotBuiltInMessage() + ".\n";
}

// Throws UsageError for an unknown option, a missing or unreadable value, or a conflict. A
// repeated single-valued option keeps its last value, while inputs, still captures and sweep terms
// add up. A help request does not stop the parsing, so the rest of the line must still be valid.
Options parseArguments(const std::vector<std::string>& args) {
    Options options;
    bool eisInputGiven = false;
    bool eisOutputGiven = false;
    // Held aside until the loop ends, because --crop-scale may come before the --track whose
    // request it belongs to.
    std::optional<double> cropScale;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> inlineValue;
        // Only the first equals sign splits, so "--sweep=holdRadius=1,2" becomes the option
        // --sweep with the value "holdRadius=1,2".
        if (option.rfind("--", 0) == 0 && option.find('=') != std::string::npos) {
            inlineValue = option.substr(option.find('=') + 1);
            option = option.substr(0, option.find('='));
        }
        // Yields the part after the equals sign if there was one, else consumes the next argument
        // and moves the loop's index past it. Each branch must therefore call it at most once. The
        // next argument is taken whatever it looks like, which lets "--video-offset -3" pass a
        // negative number.
        auto value = [&]() -> std::string {
            if (inlineValue) {
                return *inlineValue;
            }
            if (i + 1 >= args.size()) {
                throw UsageError(option + " needs a value");
            }
            return args[++i];
        };
        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--input") {
            options.inputs.push_back(value());
        } else if (option == "--tuning") {
            options.tuning = value();
        } else if (option == "--delay") {
            options.delay = readInteger(option, value());
        } else if (option == "--stream-type") {
            options.streamType = readInteger(option, value());
        } else if (option == "--out") {
            options.out = value();
            if (options.out.empty()) {
                throw UsageError("--out needs a folder");
            }
        } else if (option == "--dump") {
            options.dump = true;
        } else if (option == "--sweep") {
            options.sweep.push_back(value());
            // Further NAME=VALUES terms may follow without repeating the option. In "--sweep a=1,2
            // b=3 --out x" the loop takes b=3 and stops at --out; a word without an equals sign
            // also ends it and is then judged as an argument of its own.
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0 &&
                   args[i + 1].find('=') != std::string::npos) {
                options.sweep.push_back(args[++i]);
            }
        } else if (option == "--tune") {
            options.tune = true;
        } else if (option == "--still") {
            options.still.push_back(value());
        } else if (option == "--budget") {
            options.budget = readInteger(option, value());
        } else if (option == "--max-away") {
            options.maxAway = readInteger(option, value());
        } else if (option == "--per-axis") {
            options.perAxis = true;
        } else if (option == "--threads") {
            options.threads = readInteger(option, value());
        } else if (option == "--max-runs") {
            const int32_t cap = readInteger(option, value());
            // Must precede the cast below: a negative number turned unsigned would become a huge
            // cap and in effect switch the limit off.
            if (cap <= 0) {
                throw UsageError("--max-runs wants a number of runs above 0");
            }
            options.maxRuns = static_cast<uint64_t>(cap);
        } else if (option == "--video") {
            options.video = value();
            if (options.video.empty()) {
                throw UsageError("--video needs a file");
            }
        } else if (option == "--video-offset") {
            options.videoOffset = readInteger(option, value());
        } else if (option == "--track") {
            std::string error;
            // An absent result means the request could not be read, and the reason is then in the
            // error text.
            options.track = parseTrackRequest(value(), error);
            if (!options.track) {
                throw UsageError(error);
            }
        } else if (option == "--crop-scale") {
            const std::string text = value();
            // emplace creates the value that readDouble fills. The negated comparison also refuses
            // NaN, which a plain test for 0 or less would let through; 100 itself is accepted.
            if (!readDouble(text, cropScale.emplace()) || !(*cropScale > 0.0) || *cropScale > 100.0) {
                throw UsageError("--crop-scale wants a number above 0, for example 2.5; got \"" + text + "\"");
            }
        } else if (option == "--compare-tuning") {
            options.compareTuning = value();
        } else if (option == "--tracking-size") {
            // Writes straight into the geometry; the EIS sizes are derived from it only after the
            // loop, so a tracking size given last still reaches them.
            readSize(option, value(), options.geometry.trackingWidth, options.geometry.trackingHeight);
            options.trackingSizeGiven = true;
        } else if (option == "--eis-input") {
            readSize(option, value(), options.geometry.eisInputWidth, options.geometry.eisInputHeight);
            eisInputGiven = true;
        } else if (option == "--eis-output") {
            readSize(option, value(), options.geometry.eisOutputWidth, options.geometry.eisOutputHeight);
            eisOutputGiven = true;
        } else {
            throw UsageError("unknown argument \"" + args[i] + "\"");
        }
    }
    options.eisInputGiven = eisInputGiven;
    options.eisOutputGiven = eisOutputGiven;
    checkVideoOptions(options, cropScale.has_value());
    // The check above has already refused a crop scale without a track request, so a given scale
    // is not lost here. Without one, the request keeps the scale it was parsed with.
    if (cropScale && options.track) {
        options.track->cropScale = *cropScale;
    }
    // The input size must be settled before the output size, which copies it. With only
    // "--tracking-size 1280x720" all three sizes become 1280x720; adding "--eis-input 1920x1080"
    // makes the output 1920x1080 too.
    if (!eisInputGiven) {
        options.geometry.eisInputWidth = options.geometry.trackingWidth;
        options.geometry.eisInputHeight = options.geometry.trackingHeight;
    }
    if (!eisOutputGiven) {
        options.geometry.eisOutputWidth = options.geometry.eisInputWidth;
        options.geometry.eisOutputHeight = options.geometry.eisInputHeight;
    }
    // Tested only when given: an absent delay stays absent, which leaves the choice to the log or
    // the default of 0.
    if (options.delay && *options.delay < 0) {
        throw UsageError("--delay must be 0 or more");
    }
    // Tuning is let through as well, since it searches over several captures; a plain or video run
    // takes at most one.
    if (options.sweep.empty() && !options.tune && options.inputs.size() > 1) {
        throw UsageError("several --input files are replayed together only by --sweep");
    }
    if (!options.sweep.empty() && options.dump) {
        throw UsageError("--dump records one engine and cannot be combined with --sweep");
    }
    return options;
}

// Returns the process status. The work is split into two try blocks so that the same kind of
// message can end with 2 for a bad command line and 1 for a run that failed.
int runMain(int argc, char** argv) {
    Options options;
    try {
        options = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
        if (!options.sweep.empty()) {
            // The sweep is parsed here just to count its combinations, so that one too large is
            // refused before anything is written.
            const uint64_t combos = combinationCount(parseSweep(options.sweep));
            // No input still means one run per combination, over the built-in scenario; a plain
            // size of 0 would also make the division below fail.
            const uint64_t inputs = std::max<uint64_t>(1, options.inputs.size());
            // Dividing first detects a product that would wrap around and pins it to the maximum,
            // which the cap then refuses. With 3 inputs and 4000 combinations the product is
            // 12000, above the default cap of 10000.
            const uint64_t runs = combos > UINT64_MAX / inputs ? UINT64_MAX : combos * inputs;
            if (runs > options.maxRuns) {
                const std::string count = runs == UINT64_MAX ? std::string("more than 2^64") : std::to_string(runs);
                throw UsageError("--sweep asks for " + count + " runs (" + std::to_string(inputs) + " input(s) x " +
                                 std::to_string(combos) + " combinations), more than the " +
                                 std::to_string(options.maxRuns) + " a sweep makes; --max-runs N raises the cap");
            }
        }
        // Called for every run, with or without --tune, and inside this try block so that a
        // UsageError from it gives status 2.
        checkTuneOptions(options);
    } catch (const UsageError& error) {
        std::cerr << "lunavel-replay: " << error.what() << "\n(lunavel-replay --help lists the options)\n";
        return 2;
    }
    // Answered only after the checks, so help asked for beside an unknown option reports the
    // option instead. No folder has been created at this point.
    if (options.help) {
        std::cout << usageText();
        return 0;
    }
    try {
        std::filesystem::create_directories(options.out);
        // The folder holds one run's outputs: none of an earlier run may pass for this one's.
        std::vector<std::string> inputs = options.inputs;
        // The cleanup is told about the tuning files as well as the captures, because they may lie
        // in the output folder and are read only after it. A trajectory.csv from an earlier
        // tracked run, for example, can be this run's input.
        inputs.push_back(options.tuning);
        inputs.push_back(options.compareTuning);
        // Has to come before any command writes, or it could take this run's own results for old
        // ones.
        removeStaleOutputs(options.out, inputs);
        RunConfig config;
        config.tuning = RunTuning::fromFile(options.tuning);
        // Read for every mode, so a problem with this file is reported early, although only the
        // video command receives it.
        const RunTuning compare = RunTuning::fromFile(options.compareTuning);
        warnAboutTuning(config.tuning);
        warnAboutTuning(compare);
        config.delay = options.delay;
        config.streamType = options.streamType;
        config.dump = options.dump;
        config.dumpFolder = inFolder(options.out, "");
        // The first matching mode returns, so tuning comes before a sweep, a sweep before a video,
        // and a plain replay is what remains. Each command's own return value becomes the exit
        // status.
        if (options.tune) {
            return runTuneCommand(options, config.tuning);
        }
        if (!options.sweep.empty()) {
            return runSweepCommand(options, config);
        }
        if (!options.video.empty()) {
            return runVideoCommand(options, config, compare);
        }
        return runReplayCommand(options, config);
    } catch (const InputError& error) {
        // Must stand before the general handler if the two are ever to differ; both now print the
        // message and fall through to status 1.
        std::cerr << "lunavel-replay: " << error.what() << "\n";
    } catch (const std::exception& error) {
        std::cerr << "lunavel-replay: " << error.what() << "\n";
    }
    // Reached only from the handlers above, since each path through the try block returns.
    return 1;
}

}  // namespace lunavel::replay
