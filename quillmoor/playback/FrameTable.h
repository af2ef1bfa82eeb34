#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qm {

// Every measured frame of a run, one row each, for a table a plot is drawn
// from: the frame's index and beat, the part it showed, its CPU and GPU
// milliseconds and the GPU milliseconds of each of its passes.
class FrameTable {
public:
    void add(int64_t frame, double beat, const std::string& part, double cpuMilliseconds,
             double gpuMilliseconds, const std::vector<std::pair<std::string, double>>& passes);

    // The header "frame,beat,part,cpu_ms,gpu_ms,fsp" and one column per pass
    // (every pass any frame ran, in the order first seen), then one line per
    // frame; fsp is the frame's GPU time in full-screen passes of
    // referenceMilliseconds (0 without one), and a pass the frame did not run
    // is 0. False when the stream fails.
    bool writeCsv(std::ostream& out, double referenceMilliseconds) const;

    size_t size() const { return rows_.size(); }

private:
    struct Row {
        int64_t frame;
        double beat;
        std::string part;
        double cpu;
        double gpu;
        std::vector<std::pair<std::string, double>> passes;
    };
    std::vector<Row> rows_;
    std::vector<std::string> passNames_;
};

}  // namespace qm
