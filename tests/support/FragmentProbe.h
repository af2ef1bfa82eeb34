#pragma once
// Runs a fragment stage once for every pixel of a float target and reads the
// results back: the way to check a shader function of the data files against
// a reference written beside it in a test. The source's "#include <name>"
// lines are expanded from the source tree's data/shaders/, as the demo does.
#include <GL/glew.h>

#include <string>
#include <vector>

#include "rend/Program.h"

namespace testsupport {

class FragmentProbe {
public:
    FragmentProbe() = default;
    ~FragmentProbe();
    FragmentProbe(const FragmentProbe&) = delete;
    FragmentProbe& operator=(const FragmentProbe&) = delete;

    // Compiles fragmentSource with a vertex stage covering the target. False
    // (the reason in the log) when the includes or the compile fail.
    bool build(const std::string& fragmentSource);
    // The program, bound by build and by run: set its uniforms in between.
    ember::Program* program() const { return program_.get(); }
    // Binds texture (a GL name of the given target) on the unit of the
    // program's sampler name; false when the program has no such sampler.
    bool bindTexture(const std::string& sampler, GLenum target, GLuint texture);
    // Draws over a width x height RGBA32F target: its pixels as RGBA floats,
    // rows bottom first. Empty when the target cannot be made.
    std::vector<float> run(int32_t width, int32_t height);

private:
    ember::Ref<ember::Program> program_;
    GLuint vertexArray_ = 0;
};

}  // namespace testsupport
