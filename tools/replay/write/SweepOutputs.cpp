/*
 * Builds the sweep table as text, a header line and then one line per row, and hands out the
 * callback that stores a tuning as a file. The header and the rows take their trailing columns
 * from the same helper, so both must be given the same axes or the values stop lining up with the
 * names. The fixed columns are matched by position alone: their names stand in one function and
 * their values in another.
 */
#include "write/SweepOutputs.h"

#include <algorithm>
#include <cstdio>

#include "read/Numbers.h"
#include "run/TuningKeys.h"
#include "write/OutputFile.h"
#include "write/TextFormat.h"

namespace lunavel::replay {

namespace {

// The swept keys whose values the table's own columns do not show.
std::vector<const TuningKeySpec*> keysWithoutColumn(const std::vector<SweepAxis>& axes) {
    std::vector<const TuningKeySpec*> keys;
    for (const SweepAxis& axis : axes) {
        const TuningKey* key = findTuningKey(axis.name);
        // An axis whose name is not a tuning key adds no trailing column.
        if (key == nullptr) {
            continue;
        }
        // These names have to agree with the fixed columns of sweepCsvHeader; a key given a fixed
        // column there but not listed here would appear twice. Clearing the pointer doubles as the
        // "already shown" mark tested after the loop.
        for (const char* shown : {"gaussianSigma", "staticThres", "smoothBufferLen", "holdRadius", "resetOnLost"}) {
            if (key->name == shown) {
                key = nullptr;
                break;
            }
        }
        // One key can stand for several specs, and each spec becomes a column of its own.
        if (key != nullptr) {
            keys.insert(keys.end(), key->specs.begin(), key->specs.end());
        }
    }
    return keys;
}

// Each value brings its own leading comma, so the result can follow the last fixed column directly
// and is empty when no key needs a column.
std::string extraValues(const Tuning& tuning, const std::vector<SweepAxis>& axes) {
    std::string out;
    for (const TuningKeySpec* key : keysWithoutColumn(axes)) {
        out += "," + csvField(tuningText(tuning, *key));
    }
    return out;
}

}  // namespace

std::string sweepCsvHeader(const std::vector<SweepAxis>& axes) {
    std::string extra;
    for (const TuningKeySpec* key : keysWithoutColumn(axes)) {
        extra += std::string(",") + key->name;
    }
    return "input,gaussianSigma,staticThres,smoothBufferLen,delay,tuningFile,frames,results,withoutSubject,"
           "heldFrames,heldPercent,trackedJitter,smoothedJitter,jitterReductionPercent,meanDistance,maxDistance,"
           "longestHold,maxDistanceWhileHeld,heldWhileSubjectAway,holdRadius,resetOnLost,backToPreGapWindow,"
           "nonFiniteResults" +
           extra + "\n";
}

std::string sweepCsvRow(const SweepRow& row, const std::vector<SweepAxis>& axes) {
    const Summary& s = row.summary;
    const Tuning& t = row.engine.tuning;
    // longestHold is an index into holds and means nothing while that list is empty, hence the
    // check first.
    const std::size_t longest = s.holds.empty() ? 0 : s.holds[s.longestHold].length;
    const double drift = s.worstDrift ? s.holds[*s.worstDrift].maxDrift : 0.0;
    const bool away = std::any_of(s.holds.begin(), s.holds.end(), [](const Hold& h) { return h.walkedAway; });
    // Same order as the names in sweepCsvHeader. Tuning values are written exactly, measured
    // figures with six decimals.
    return csvField(row.input) + "," + exactDouble(t.sigma) + "," + exactFloat(t.staticThres) + "," +
           std::to_string(row.engine.bufferLen) + "," + std::to_string(row.engine.algoInfo.delayNum) + "," +
           csvField(row.tuningFile) + "," + std::to_string(s.frames) + "," + std::to_string(s.results) + "," +
           std::to_string(s.withoutSubject) + "," + std::to_string(s.held) + "," + figure(s.heldPercent) + "," +
           figure(s.trackedJitter) + "," + figure(s.smoothedJitter) + "," + figure(s.jitterReduction) + "," +
           figure(s.meanDistance) + "," + figure(s.maxDistance) + "," + std::to_string(longest) + "," + figure(drift) +
           "," + (away ? "1" : "0") + "," + exactFloat(t.holdRadius) + "," + std::to_string(t.resetOnLost) + "," +
           std::to_string(s.preGapReturns) + "," + std::to_string(s.nonFinite) + extraValues(t, axes) + "\n";
}

std::string sweepCsv(const std::vector<SweepRow>& rows, const std::vector<SweepAxis>& axes) {
    std::string out = sweepCsvHeader(axes);
    for (const SweepRow& row : rows) {
        out += sweepCsvRow(row, axes);
    }
    return out;
}

SweepTuningWriter sweepTuningFiles(const std::string& folder) {
    // The folder is captured by value because the writer outlives this call. Index 0 gives
    // tuning-001.xml and index 999 gives tuning-1000.xml, as %03 is a minimum width.
    return [folder](uint64_t index, const RunTuning& tuning) {
        char name[40];
        std::snprintf(name, sizeof name, "tuning-%03llu.xml", static_cast<unsigned long long>(index + 1));
        const std::string path = folder + name;
        // Callers see a RunError that names the path in place of the writer's OutputError.
        try {
            writeWholeFile(path, tuning.fileText());
        } catch (const OutputError&) {
            throw RunError("cannot write the tuning file " + path);
        }
        return path;
    };
}

}  // namespace lunavel::replay
