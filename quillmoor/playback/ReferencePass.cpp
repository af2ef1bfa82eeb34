/*
 * Measures the GPU cost of one full-screen pass, a quad that reads a half-float texture into a
 * half-float target. create() builds the program, source texture, target framebuffer and quad.
 * measure() times batches of the draw with a GpuPassTimer and returns milliseconds per draw.
 * destroy() frees the objects. SavedBindings records the GL state that create() and measure()
 * change and puts it back when it leaves scope, on early returns as well.
 */
#include "playback/ReferencePass.h"

#include <cstdio>

#include "core/Logger.h"
#include "playback/GpuPassTimer.h"
#include "rend/DeviceError.h"
#include "rend/Program.h"

namespace qm {

namespace {

const char* const kSource = "quillmoor/playback/ReferencePass";

const char* const kVertex =
    "#version 330 core\n"
    "layout(location = 0) in vec2 corner;\n"
    "out vec2 uv;\n"
    "void main() { uv = corner; gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0); }\n";
const char* const kFragment =
    "#version 330 core\n"
    "uniform sampler2D source;\n"
    "in vec2 uv;\n"
    "out vec4 color;\n"
    "void main() { color = texture(source, uv); }\n";

// The bindings the pass changes, put back afterwards so the device's cache
// stays true.
struct SavedBindings {
    GLint program = 0, vertexArray = 0, arrayBuffer = 0, drawFramebuffer = 0, readFramebuffer = 0;
    GLint activeTexture = 0, texture = 0, sampler = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    GLboolean blend = GL_FALSE, depth = GL_FALSE, cull = GL_FALSE, scissor = GL_FALSE;

    // Reading the texture and sampler bindings needs unit 0 active, so the constructor switches to
    // it; the saved activeTexture puts the caller's unit back later.
    SavedBindings() {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        glGetIntegerv(GL_VIEWPORT, viewport);
        blend = glIsEnabled(GL_BLEND);
        depth = glIsEnabled(GL_DEPTH_TEST);
        cull = glIsEnabled(GL_CULL_FACE);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        ember::checkGLError(__LINE__, "ReferencePass::SavedBindings", kSource);
    }
    ~SavedBindings() {
        // Order matters here: the texture and sampler go back onto unit 0 while it is still
        // active, and only then is the caller's active unit restored.
        auto enable = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
        enable(GL_BLEND, blend);
        enable(GL_DEPTH_TEST, depth);
        enable(GL_CULL_FACE, cull);
        enable(GL_SCISSOR_TEST, scissor);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glBindSampler(0, static_cast<GLuint>(sampler));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glActiveTexture(static_cast<GLenum>(activeTexture));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        glBindVertexArray(static_cast<GLuint>(vertexArray));
        glUseProgram(static_cast<GLuint>(program));
        ember::checkGLError(__LINE__, "ReferencePass::SavedBindings", kSource);
    }
};

}  // namespace

ReferencePass::~ReferencePass() = default;

bool ReferencePass::create(int32_t width, int32_t height) {
    SavedBindings saved;
    width_ = width;
    height_ = height;

    // If the driver will not build the program, create() returns false; nothing else has been made
    // yet.
    program_ = ember::Program::fromSources("reference pass", kVertex, kFragment);
    if (!program_) {
        ember::Logger::instance().writeLine("ReferencePass::create() the driver refuses the pass's program");
        return false;
    }
    // A source with detail in every texel, so the reads cost what real ones
    // do: half floats from 0 to 2 (sign 0, exponents 0 to 15, random mantissas).
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    uint32_t state = 0x12345678u;
    // A fixed seed yields the same texture contents on every run.
    for (uint16_t& p : pixels) {
        state = state * 16807u;
        p = static_cast<uint16_t>((state >> 16) & 0x3fffu);
    }
    glGenTextures(1, &source_);
    glBindTexture(GL_TEXTURE_2D, source_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_HALF_FLOAT, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenTextures(1, &target_);
    glBindTexture(GL_TEXTURE_2D, target_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
    const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    ember::checkGLError(__LINE__, "ReferencePass::create", kSource);
    // On an incomplete target create() returns false; objects already made keep their names, and
    // destroy() deletes any that are nonzero.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        ember::Logger::instance().writeFormatted("ReferencePass::create() RGBA16F target incomplete (0x%x)",
                                                 status);
        return false;
    }

    // Four corners in [0, 1] drawn as a triangle strip cover the whole viewport; the vertex shader
    // maps them to clip space and passes them on as texture coordinates.
    const float corners[8] = {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Attribute 0 matches the shader's corner input; the layout is stored in the vertex array, so
    // measure() only has to bind it.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    ember::checkGLError(__LINE__, "ReferencePass::create", kSource);
    return true;
}

void ReferencePass::draw() {
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

std::vector<double> ReferencePass::measure(int32_t samples) {
    std::vector<double> milliseconds;
    // Before create() has made a program and framebuffer, or after destroy(), the result is empty.
    if (!program_ || !framebuffer_) return milliseconds;
    SavedBindings saved;
    // The framebuffer, the viewport and the disabled tests make every draw write the full target
    // with no blending, depth, culling or scissor work.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(program_->glName());
    glBindVertexArray(vertexArray_);
    // The program's one sampler has unit 0.
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, 0);
    glBindTexture(GL_TEXTURE_2D, source_);
    // Four untimed draws come first; only the draws between beginPass and endPass go into the
    // samples.
    for (int i = 0; i < 4; ++i) draw();
    // Timed as the frame's passes are (GpuPassTimer), so the unit and the
    // figures divided by it come from the same clock.
    GpuPassTimer timer;
    for (int32_t i = 0; i < samples; ++i) {
        timer.beginFrame();
        timer.beginPass("reference");
        for (int32_t k = 0; k < PassesPerSample; ++k) draw();
        timer.endPass("reference");
        const auto passes = timer.endFrame();
        // One value per sample: the batch's time divided by PassesPerSample, so a 12 ms batch with
        // PassesPerSample of 8 records 1.5 ms.
        milliseconds.push_back(passes.empty() ? 0.0 : passes.front().second / PassesPerSample);
    }
    // The timer's destructor does not free its queries, so destroy() runs here while this context
    // is current.
    timer.destroy();
    ember::checkGLError(__LINE__, "ReferencePass::measure", kSource);
    return milliseconds;
}

void ReferencePass::destroy() {
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (target_) glDeleteTextures(1, &target_);
    if (source_) glDeleteTextures(1, &source_);
    // Each name is deleted only when set, and all are zeroed afterwards, so destroy() may run
    // twice and a later measure() returns empty.
    if (program_) program_->destroy();
    program_.reset();
    ember::checkGLError(__LINE__, "ReferencePass::destroy", kSource);
    buffer_ = vertexArray_ = framebuffer_ = target_ = source_ = 0;
}

std::string ReferencePass::describe() const {
    char text[160];
    // snprintf cuts off any text longer than the buffer.
    std::snprintf(text, sizeof(text),
                  "a quad reading an RGBA16F texture (linear) into an RGBA16F target of %dx%d, %d passes "
                  "back to back per sample",
                  width_, height_, PassesPerSample);
    return text;
}

}  // namespace qm
