#pragma once
#include "core/Object.h"
#include "shared/LitFrame.h"

namespace ember {
class Mesh;
class Program;
class SamplerSet;
class VertexArrayObject;
}  // namespace ember

namespace qm {

// The Tunnel street's own light: lit windows, shop fronts and lamp heads,
// a mesh of those surfaces placed in the world ("street-glow"), added to
// the light accumulation after the light passes. The G-buffer has no
// emissive channel and a light pass cannot tell a lit window from a pale
// wall, so the surfaces that shine are drawn a second time, small and
// cheap, where the program finds them on the G-buffer's surface.
class StreetGlow : public ember::Object {
public:
    StreetGlow();
    ~StreetGlow() override;

    // Keeps mesh and program, builds the mesh's vertex array for the program
    // and the samplers (texture "street-diff" as "diffuse", the G-buffer's
    // "normal_depth"). False (logged) for a null program or mesh, a mesh
    // without bins, or when the vertex array cannot be built.
    bool create(ember::Mesh* mesh, ember::Program* program);
    // Adds the glow: the additive states, the program with "intensity", the
    // model matrices with model-view = frame.view (the mesh is in world
    // space), the first bin. Nothing happens before create or without a
    // device.
    void render(const LitFrame& frame, float intensity);

private:
    ember::Ref<ember::Mesh> mesh_;
    ember::Ref<ember::Program> program_;
    ember::Ref<ember::VertexArrayObject> vertexArray_;
    ember::Ref<ember::SamplerSet> samplers_;
};

}  // namespace qm
