#pragma once
#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// The unit frame costs are also given in: one full-screen pass, a textured
// quad drawn into an RGBA16F target of the capture's size, timed on the GPU
// in the same run as the frames. A figure in full-screen passes compares
// across runs and machines where milliseconds on a shared or different GPU
// do not.
class ReferencePass {
public:
    ReferencePass() = default;
    ~ReferencePass();

    // Program, source texture, target and quad. False (logged) when the
    // driver refuses one of them. Leaves the GL bindings as it found them.
    bool create(int32_t width, int32_t height);
    // Draws the pass `runs` times, each timed on its own, after a few untimed
    // draws; the milliseconds of each run. Leaves the GL bindings as
    // it found them.
    std::vector<double> measure(int32_t runs);
    // Releases every GL object (current context required).
    void destroy();

    // The text of the unit's definition for the --stats output.
    std::string describe() const;

private:
    void draw();

    int32_t width_ = 0;
    int32_t height_ = 0;
    GLuint program_ = 0;
    GLuint source_ = 0;
    GLuint target_ = 0;
    GLuint framebuffer_ = 0;
    GLuint buffer_ = 0;
    GLuint vertexArray_ = 0;
};

}  // namespace qm
