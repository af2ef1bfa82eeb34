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
// nest and repeat. Installed for the frames a capture measures.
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

    std::vector<GLuint> queries_;
    size_t used_ = 0;
    std::vector<Interval> intervals_;
};

}  // namespace qm
