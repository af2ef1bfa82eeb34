/*
 * Runs camera motion blur as one full-screen pass. initiate binds the targets and builds the quad
 * for program "post/motion_blur", and setMatrices stores this frame's two matrices. render then
 * uploads both matrices with the texel size and draws sets[0] into the final target.
 */
#include "post/MotionBlurEngine.h"

#include "post/ParameterBlock.h"
#include "rend/Device.h"
#include "rend/Framebuffer.h"
#include "rend/Program.h"
#include "rend/Sampler.h"

namespace ember {

MotionBlurEngine::MotionBlurEngine(Program* program) : MultiPassEngine(program) {}

bool MotionBlurEngine::initiate(Framebuffer* tempTarget, Framebuffer* target) {
    return initiateWithProgram(tempTarget, target, "MotionBlurEngine::initiate", "post/motion_blur");
}

// Does nothing until initiate has succeeded, or when no sampler set is given; the passes count is
// ignored.
void MotionBlurEngine::render(Device* device, const SamplerSetList& sets, int32_t /*passes*/) {
    if (!ready() || sets.empty()) return;
    float texel[2];
    texelSize(target(), texel);
    device->setBlendState(BlendState());
    device->setFramebuffer(target());
    device->setProgram(program());
    program()->setUniform2fv("TexelSize", 1, texel);
    program()->setUniformMatrix4fv("PreviousMatrix", previousMatrix);
    program()->setUniformMatrix4fv("CurrentMatrix", currentMatrix);
    device->setSamplerSet(sets[0].get());
    drawQuad(device);
}

void MotionBlurEngine::setMatrices(const Mat4& current, const Mat4& previous) {
    // Each copy takes exactly 16 floats in the order Mat4 stores them.
    std::copy(current.m, current.m + 16, currentMatrix);
    std::copy(previous.m, previous.m + 16, previousMatrix);
}

bool MotionBlurEngine::read(std::istream& in) {
    return ParameterBlock::readTag(in, "MOTB");
}

// The block is only its tag; success is the stream's state after writing it.
bool MotionBlurEngine::write(std::ostream& out) {
    ParameterBlock::writeTag(out, "MOTB");
    return bool(out);
}

}  // namespace ember
