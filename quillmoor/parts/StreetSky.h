#pragma once
#include "core/Object.h"
#include "shared/LitFrame.h"

namespace ember {
class Program;
class SamplerSet;
class VertexArrayObject;
}  // namespace ember

namespace qm {

// The Tunnel's night sky: one full-screen pass added to the light
// accumulation after the light passes, drawn by its program only where the
// G-buffer holds no surface. The G-buffer has no emissive channel and the
// sky is no surface the lights could shade, so it is painted into the lit
// image directly, where the composite's fade and grading still reach it.
class StreetSky : public ember::Object {
public:
    StreetSky();
    ~StreetSky() override;

    // Builds the composite's shared quad for program and the sampler set
    // ("normal_depth"). False (logged) for a null program or when the
    // vertex array cannot be built.
    bool create(ember::Program* program);
    // Adds the sky to the bound light accumulation: the additive states,
    // the program with "viewToWorld" (the camera's rotation, from
    // frame.view), "projCoeffs" and "time" = the beat; four vertices as a
    // triangle strip. Nothing happens before create or without a device.
    void render(const LitFrame& frame);

    ember::Program* program() const { return program_.get(); }

private:
    ember::Ref<ember::Program> program_;
    ember::Ref<ember::VertexArrayObject> vertexArray_;
    ember::Ref<ember::SamplerSet> samplers_;
};

}  // namespace qm
