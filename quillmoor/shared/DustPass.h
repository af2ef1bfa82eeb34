#pragma once
#include "core/Math.h"
#include "core/Object.h"
#include "shared/LitFrame.h"
#include "shared/ParticleSystem.h"

namespace ember {
class Device;
class Program;
class SamplerSet;
class VertexArrayObject;
}  // namespace ember

namespace qm {

// The dust of the scene-file parts, drawn after lighting into the light
// accumulation: every particle as one soft sprite with "marrow/dust". The
// particles carry position, unit drift direction, colour offset (0, 0, 0)
// and (mote size, 0, 0), size 20 being a mote of 0.1 world units; the
// sampler set gives the program "normal_depth", "particle" and "noise".
// A part asks DemoPart::createDust for its dust with a recipe; DemoPart
// draws it first thing after the light passes, and the light cones draw in
// the states it leaves.
class DustPass : public ember::Object {
public:
    DustPass();
    ~DustPass() override;

    // Keeps particles, program and samplers and builds the particles' vertex
    // array for the program. False (logged) for a null program or particle
    // system, a system without a buffer, or when the array cannot be built.
    bool create(ParticleSystem* particles, ember::Program* program, ember::SamplerSet* samplers);
    // The same with the sampler set built here: the G-buffer's "normal_depth",
    // the mote image particleTexture as "particle" and noiseTexture as "noise".
    bool create(ParticleSystem* particles, ember::Program* program, const char* particleTexture,
                const char* noiseTexture);

    // Binds the frame's state set to the device and resets it; sets the
    // additive states (AdditiveStates) and program point size; binds the
    // program with "viewport" = the inverse target size, "projCoeffs" = the
    // five projection coefficients and "time" = the beat;
    // binds the samplers and the vertex array; sends the model matrices with
    // model-view = view (the particles are world positions); draws every
    // particle as a point; unbinds the vertex array and turns program point
    // size off. The blend, depth and rasterizer states stay as set (the light
    // cones draw in them). Nothing happens before create or without a device.
    void render(const LitFrame& frame);

    ParticleSystem* particles() const { return particles_.get(); }
    ember::Program* program() const { return program_.get(); }
    ember::VertexArrayObject* vertexArray() const { return vertexArray_.get(); }
    ember::SamplerSet* samplers() const { return samplers_.get(); }

private:
    ember::Ref<ParticleSystem> particles_;
    ember::Ref<ember::Program> program_;
    ember::Ref<ember::VertexArrayObject> vertexArray_;
    ember::Ref<ember::SamplerSet> samplers_;
};

}  // namespace qm
