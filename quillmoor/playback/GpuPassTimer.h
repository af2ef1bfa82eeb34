#pragma once
#include <GL/glew.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/PassProfiler.h"

namespace qm {

// The GPU time of every pass the renderer marks (ember::PassProfiler), one
// frame at a time: a timestamp query at each pass boundary, so passes may
// nest and repeat. Installed for the frames a capture measures. Where the
// driver counts pipeline statistics (GL_ARB_pipeline_statistics_query) it
// also counts the fragment-shader invocations of every pass: a figure the
// machine's load does not disturb.
class GpuPassTimer : public ember::PassProfiler {
public:
    GpuPassTimer() = default;
    ~GpuPassTimer() override;

    // Starts collecting the passes of one frame.
    void beginFrame();
    // Waits for the frame's queries and returns its passes' GPU milliseconds,
    // a pass opened several times summed, in the order first opened. Passes
    // still open are dropped.
    std::vector<std::pair<std::string, double>> endFrame();
    // The fragment-shader invocations of the passes of the frame endFrame
    // ended, in the same order; a pass nested in another counts only in the
    // innermost. Empty where the driver does not count them.
    const std::vector<std::pair<std::string, double>>& fragments() const { return fragments_; }
    // Releases the queries; the current GL context must be the one they
    // were made in.
    void destroy();

    void beginPass(const char* pass) override;
    void endPass(const char* pass) override;

private:
    struct Interval {
        const char* pass;
        size_t begin;
        size_t end;  // SIZE_MAX while open
    };
    GLuint stamp();
    // Ends the fragment count running for the innermost open pass, and
    // starts one for the pass innermost now.
    void closeSegment();
    void openSegment();

    std::vector<GLuint> queries_;
    size_t used_ = 0;
    std::vector<Interval> intervals_;
    // Fragment counts: one query per stretch between pass boundaries, the
    // pass it counts for, and whether one is running.
    bool counting_ = false;
    bool countingChecked_ = false;
    std::vector<GLuint> counters_;
    std::vector<const char*> segments_;
    bool segmentOpen_ = false;
    std::vector<std::pair<std::string, double>> fragments_;
};

}  // namespace qm
