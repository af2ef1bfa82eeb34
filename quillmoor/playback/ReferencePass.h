#pragma once
#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Object.h"
#include "rend/Program.h"

namespace qm {

// The unit frame costs are also given in: one full-screen pass, a quad that
// reads an RGBA16F texture of the capture's size through linear filtering
// and writes an RGBA16F target of the same size (what a post-processing pass
// of the demo does), timed on the GPU in the same run as the frames. A figure
// in full-screen passes compares across runs and machines where milliseconds
// on a shared or different GPU do not.
class ReferencePass {
public:
    ReferencePass() = default;
    ~ReferencePass();

    // Program, source texture, target and quad. False (logged) when the
    // driver refuses one of them. Leaves the GL bindings as it found them.
    bool create(int32_t width, int32_t height);
    // Passes drawn back to back in one timed sample: one pass alone is too
    // short for a timer query to resolve on a fast GPU, and a lone pass pays
    // the pipeline's start and drain.
    static constexpr int32_t PassesPerSample = 40;

    // Takes `samples` samples after a few untimed draws, each PassesPerSample
    // passes back to back under one timer; the milliseconds of one pass in
    // each sample. Leaves the GL bindings as it found them.
    std::vector<double> measure(int32_t samples);
    // Releases every GL object (current context required).
    void destroy();

    // The text of the unit's definition for the --stats output.
    std::string describe() const;

private:
    void draw();

    int32_t width_ = 0;
    int32_t height_ = 0;
    ember::Ref<ember::Program> program_;
    GLuint source_ = 0;
    GLuint target_ = 0;
    GLuint framebuffer_ = 0;
    GLuint buffer_ = 0;
    GLuint vertexArray_ = 0;
};

}  // namespace qm
