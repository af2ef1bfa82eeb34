#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qm {

// Per-part frame times of a capture run: CPU (the frame's work on the
// calling thread) and GPU (timer query) in milliseconds, and the number of
// GL calls the engine made for the frame.
class FrameStats {
public:
    struct Summary {
        int64_t frames = 0;
        double mean = 0;
        double p95 = 0;  // nearest-rank 95th percentile
        double worst = 0;
    };

    // Adds one frame to every named part (a frame inside several overlapping
    // parts counts for each); an empty list counts as "(no part)".
    void add(const std::vector<std::string>& parts, double cpuMilliseconds, double gpuMilliseconds,
             double glCalls = 0.0);

    // The GPU milliseconds of the frame's passes (ember::PassProfiler), for
    // every named part as add() counts it. A pass missing from a frame counts
    // as 0 for that frame.
    void addPasses(const std::vector<std::string>& parts,
                   const std::vector<std::pair<std::string, double>>& passes);
    // The fragment-shader invocations of the frame's passes (GpuPassTimer),
    // counted like addPasses; with the target's pixel count format() shows
    // them per pass as screens' worth of fragments.
    void addFragments(const std::vector<std::string>& parts,
                      const std::vector<std::pair<std::string, double>>& passes);
    void setPixels(double pixels) { pixels_ = pixels; }
    Summary fragments(const std::string& part, const std::string& pass) const;
    // The cost of one full-screen reference pass (ReferencePass) in
    // milliseconds, and what it is; with it format() gives every GPU figure
    // also in full-screen passes.
    void setReference(double milliseconds, const std::string& description);
    double reference() const { return reference_; }

    // Pass names of a part in the order first seen, and their per-frame summary.
    std::vector<std::string> passes(const std::string& part) const;
    Summary pass(const std::string& part, const std::string& pass) const;

    // Part names in the order they were first seen.
    const std::vector<std::string>& parts() const { return order_; }
    Summary cpu(const std::string& part) const;
    Summary gpu(const std::string& part) const;
    Summary glCalls(const std::string& part) const;

    // Nearest-rank percentile (0 < p <= 100) of values; 0 for none.
    static double percentile(std::vector<double> values, double p);
    static Summary summarize(const std::vector<double>& values);

    // The table printed by --stats.
    std::string format() const;

    static constexpr const char* kNoPart = "(no part)";

private:
    std::vector<std::string> order_;
    std::map<std::string, std::vector<double>> cpu_;
    std::map<std::string, std::vector<double>> gpu_;
    std::map<std::string, std::vector<double>> glCalls_;
    // Per part: pass names in order, and the pass's per-frame values.
    std::map<std::string, std::vector<std::pair<std::string, std::vector<double>>>> passes_;
    std::map<std::string, size_t> passFrames_;
    std::map<std::string, std::vector<std::pair<std::string, std::vector<double>>>> fragments_;
    std::map<std::string, size_t> fragmentFrames_;
    double pixels_ = 0.0;
    double reference_ = 0.0;
    std::string referenceText_;
};

}  // namespace qm
