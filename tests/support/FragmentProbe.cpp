/*
 * Compiles a test fragment shader, with its includes expanded, against a built-in vertex stage
 * whose one triangle covers the target, then renders it into a temporary RGBA32F texture and reads
 * the floats back. build must succeed before bindTexture or run do anything. Between them a test
 * sets uniforms on program().
 */
#include "support/FragmentProbe.h"

#include "loaders/ShaderLoader.h"

namespace testsupport {

namespace {

// One triangle over the whole target, from the vertex index alone.
constexpr const char* kVertex = R"(#version 330 core
void main()
{
    gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1), 0.0, 1.0);
}
)";

}  // namespace

FragmentProbe::~FragmentProbe() {
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
}

bool FragmentProbe::build(const std::string& fragmentSource) {
    ember::ShaderLoader loader(std::string(EMBER_SOURCE_DIR) + "/data/shaders/");
    std::string expanded;
    // Include lines are resolved against the data/shaders/ directory of the source tree; a failed
    // expansion returns before program_ is touched.
    if (!loader.expandIncludes("probe.frag", fragmentSource, expanded)) return false;
    ember::Ref<ember::Shader> vertex(new ember::Shader(ember::ShaderStage::Vertex, "probe"));
    vertex->setSource(kVertex);
    ember::Ref<ember::Shader> fragment(new ember::Shader(ember::ShaderStage::Fragment, "probe"));
    fragment->setSource(expanded);
    program_ = new ember::Program("probe");
    program_->setShader(ember::ShaderStage::Vertex, vertex.get());
    program_->setShader(ember::ShaderStage::Fragment, fragment.get());
    if (!program_->compile()) {
        // Clearing the program on a failed compile makes program() null, so bindTexture and run
        // refuse instead of drawing with it.
        program_.reset();
        return false;
    }
    // Created once and kept across rebuilds; a core-profile draw needs a vertex array bound even
    // when it has no attributes. The vertex stage takes its positions from gl_VertexID: 0, 1 and 2
    // give (-1,-1), (3,-1) and (-1,3).
    if (!vertexArray_) glGenVertexArrays(1, &vertexArray_);
    program_->bind();
    return true;
}

bool FragmentProbe::bindTexture(const std::string& sampler, GLenum target, GLuint texture) {
    const ember::SamplerInfo* info = program_ ? program_->findSampler(sampler) : nullptr;
    if (!info) return false;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(info->unit));
    glBindTexture(target, texture);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

std::vector<float> FragmentProbe::run(int32_t width, int32_t height) {
    std::vector<float> pixels;
    if (!program_) return pixels;
    // The target is made on the last texture unit, away from the units of the
    // program's samplers and what bindTexture put there.
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    GLuint color = 0, framebuffer = 0;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(units - 1));
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    // Unbound again so the target texture is not left on that unit.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    // An incomplete framebuffer skips the draw and leaves pixels empty, but still falls through to
    // the cleanup below.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glViewport(0, 0, width, height);
        // With blending, depth test and culling off, each pixel holds exactly what the fragment
        // stage wrote.
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        program_->bind();
        glBindVertexArray(vertexArray_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        // Four floats per pixel: a 4 x 2 target reads back 32 floats.
        pixels.resize(static_cast<size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &color);
    return pixels;
}

}  // namespace testsupport
