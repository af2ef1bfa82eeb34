/*
 * Connects a particle system to the dust program through a vertex array and a sampler set, then
 * draws the particles as additive point sprites. render does nothing until create has succeeded.
 * Afterwards it leaves the additive blend, depth and rasterizer states bound for whatever draws
 * next.
 */
#include "shared/DustPass.h"

#include "core/Logger.h"
#include "rend/BufferObject.h"
#include "rend/Device.h"
#include "rend/Program.h"
#include "rend/Sampler.h"
#include "rend/VertexArrayObject.h"
#include "scene/Scene.h"
#include "scene/StateSet.h"
#include "shared/AdditiveStates.h"

namespace qm {

using namespace ember;

namespace {
// Source tag that the located log lines carry.
const char* const kSource = "quillmoor/shared/DustPass";
}  // namespace

DustPass::DustPass() = default;

DustPass::~DustPass() = default;

bool DustPass::create(ParticleSystem* particles, Program* program, SamplerSet* samplers) {
    // One check covers all three inputs: the message blames the program when it is null and the
    // particles otherwise.
    if (!particles || !program || !particles->vertexBuffer()) {
        Logger::instance().writeLocated(kSource, "DustPass::create", __LINE__,
                                        program ? "No particles to draw" : "No dust program");
        return false;
    }
    Ref<VertexArrayObject> array =
        VertexArrayObjectBuilder::buildVertexArrayObject(program, particles->vertexBuffer(), nullptr);
    if (!array) {
        Logger::instance().writeLocated(kSource, "DustPass::create", __LINE__,
                                        "Unable to build the dust vertex array");
        return false;
    }
    // Members are assigned only after the array builds, so a failed create leaves an earlier
    // set-up untouched.
    particles_ = particles;
    program_ = program;
    vertexArray_ = array;
    samplers_ = samplers;
    return true;
}

bool DustPass::create(ParticleSystem* particles, Program* program, const char* particleTexture,
                      const char* noiseTexture) {
    SamplerSetBuilder samplers;
    samplers.setProgram(program);
    samplers.addTexture("normal_depth", "normal_depth");
    samplers.addTexture(particleTexture, "particle");
    samplers.addTexture(noiseTexture, "noise");
    return create(particles, program, samplers.samplerSet().get());
}

void DustPass::render(const LitFrame& frame) {
    Device* device = frame.device;
    if (!device || !program_ || !vertexArray_) return;
    // The state set is optional; without one, the device's current states stand until
    // AdditiveStates sets its three.
    if (frame.states) {
        frame.states->setDevice(device);
        frame.states->reset();
    }
    AdditiveStates::apply(device);
    device->programPointSize(true);

    device->setProgram(program_.get());
    program_->setUniform2f("viewport", frame.inverseSize[0], frame.inverseSize[1]);
    // The five projection coefficients go as one float array.
    program_->setUniform1fv("projCoeffs", 5, frame.projCoeffs);
    program_->setUniform1f("time", frame.beat);
    device->setSamplerSet(samplers_.get());
    device->setVertexArrayObject(vertexArray_.get());
    setModelMatrices(frame.view, *device, program_->usedMatrices());
    // The point count is read from the particle system at every draw.
    device->drawArrays(PrimitiveType::Points, 0, particles_->size());
    device->setVertexArrayObject(nullptr);
    device->programPointSize(false);
}

}  // namespace qm
