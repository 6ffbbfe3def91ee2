#include "write/SweepOutputs.h"

#include <algorithm>
#include <cstdio>

#include "read/Numbers.h"
#include "write/OutputFile.h"
#include "write/TextFormat.h"

namespace lunavel::replay {

std::string sweepCsvHeader() {
    return "input,gaussianSigma,staticThres,smoothBufferLen,delay,tuningFile,frames,results,withoutSubject,"
           "heldFrames,heldPercent,trackedJitter,smoothedJitter,jitterReductionPercent,meanDistance,maxDistance,"
           "longestHold,maxDistanceWhileHeld,heldWhileSubjectAway,holdRadius,resetOnLost,backToPreGapWindow,"
           "nonFiniteResults\n";
}

std::string sweepCsvRow(const SweepRow& row) {
    const Summary& s = row.summary;
    const Tuning& t = row.engine.tuning;
    const std::size_t longest = s.holds.empty() ? 0 : s.holds[s.longestHold].length;
    const double drift = s.worstDrift ? s.holds[*s.worstDrift].maxDrift : 0.0;
    const bool away = std::any_of(s.holds.begin(), s.holds.end(), [](const Hold& h) { return h.walkedAway; });
    return csvField(row.input) + "," + exactDouble(t.sigma) + "," + exactFloat(t.staticThres) + "," +
           std::to_string(row.engine.bufferLen) + "," + std::to_string(row.engine.algoInfo.delayNum) + "," +
           csvField(row.tuningFile) + "," + std::to_string(s.frames) + "," + std::to_string(s.results) + "," +
           std::to_string(s.withoutSubject) + "," + std::to_string(s.held) + "," + figure(s.heldPercent) + "," +
           figure(s.trackedJitter) + "," + figure(s.smoothedJitter) + "," + figure(s.jitterReduction) + "," +
           figure(s.meanDistance) + "," + figure(s.maxDistance) + "," + std::to_string(longest) + "," + figure(drift) +
           "," + (away ? "1" : "0") + "," + exactFloat(t.holdRadius) + "," + std::to_string(t.resetOnLost) + "," +
           std::to_string(s.preGapReturns) + "," + std::to_string(s.nonFinite) + "\n";
}

std::string sweepCsv(const std::vector<SweepRow>& rows) {
    std::string out = sweepCsvHeader();
    for (const SweepRow& row : rows) {
        out += sweepCsvRow(row);
    }
    return out;
}

SweepTuningWriter sweepTuningFiles(const std::string& folder) {
    return [folder](uint64_t index, const RunTuning& tuning) {
        char name[40];
        std::snprintf(name, sizeof name, "tuning-%03llu.xml", static_cast<unsigned long long>(index + 1));
        const std::string path = folder + name;
        try {
            writeWholeFile(path, tuning.fileText());
        } catch (const OutputError&) {
            throw RunError("cannot write the tuning file " + path);
        }
        return path;
    };
}

}  // namespace lunavel::replay
