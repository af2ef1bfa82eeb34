/*
 * Collects one row per measured frame and writes them as CSV. add() keeps each row and extends the
 * list of pass names in first-seen order. writeCsv() uses that one list for the header and for
 * every row, so every line has the same columns whatever passes its frame ran.
 */
#include "playback/FrameTable.h"

#include <algorithm>
#include <cstdio>

namespace qm {

void FrameTable::add(int64_t frame, double beat, const std::string& part, double cpuMilliseconds,
                     double gpuMilliseconds, const std::vector<std::pair<std::string, double>>& passes) {
    for (const auto& pass : passes)
        if (std::find(passNames_.begin(), passNames_.end(), pass.first) == passNames_.end())
            passNames_.push_back(pass.first);
    rows_.push_back({frame, beat, part, cpuMilliseconds, gpuMilliseconds, passes});
}

bool FrameTable::writeCsv(std::ostream& out, double referenceMilliseconds) const {
    out << "frame,beat,part,cpu_ms,gpu_ms,fsp";
    // Pass names are the profiler's fixed words; none holds a comma or a quote.
    for (const std::string& name : passNames_) out << ',' << name;
    out << '\n';
    char number[32];
    auto put = [&](double value) {
        std::snprintf(number, sizeof(number), ",%.4f", value);
        out << number;
    };
    for (const Row& row : rows_) {
        out << row.frame;
        put(row.beat);
        out << ',' << row.part;
        put(row.cpu);
        put(row.gpu);
        // The frame's GPU time in reference passes: 6 ms against a 2 ms reference gives 3.0000,
        // and a reference of 0 or less gives 0.
        put(referenceMilliseconds > 0.0 ? row.gpu / referenceMilliseconds : 0.0);
        for (const std::string& name : passNames_) {
            double value = 0.0;
            // A pass listed twice in one row adds up; a pass the frame did not run stays 0.
            for (const auto& pass : row.passes)
                if (pass.first == name) value += pass.second;
            put(value);
        }
        out << '\n';
    }
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace qm
