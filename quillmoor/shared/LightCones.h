#pragma once
#include <vector>

#include "core/Math.h"
#include "core/Object.h"
#include "shared/LitFrame.h"

namespace ember {
class Device;
class Framebuffer;
class Mesh;
class Node;
class Program;
class SamplerSet;
class VertexArrayObject;
}  // namespace ember

namespace qm {

class ConeSliceGenerator;
struct ShapeMesh;

// Visible light cones: a stack of cone slices (ConeSliceGenerator) drawn
// once per light, in the light's own space, after lighting and additively,
// with "marrow/volslice" (the slice's own image coordinates) or
// "marrow/volslice2" (the light's projector and shadow matrices, the
// projective light's convention). The slices fade where they lie behind the
// G-buffer depth and toward the cone's rim and end.
//
//   buildScene:
//     ConeSliceGenerator cone;
//     cone.slices = 256; cone.segments = 8; cone.length = 48.0f; cone.angle = 0.39269909f;
//     cone.filled = false;
//     Ref<Program> program = requireProgram("marrow/volslice");
//     ember::SamplerSetBuilder samplers;                 // "diffuse_specular", "normal_depth",
//     samplers.setProgram(program.get());                // "volume", "shape" (+ "shadowmap")
//     ...
//     lightCones_ = new LightCones();
//     if (!lightCones_->create(cone, program.get(), samplers.samplerSet().get(), false)) return {};
//   afterLighting, after the dust:
//     lightCones_->render(frame, projLights_);
class LightCones : public ember::Object {
public:
    LightCones();
    ~LightCones() override;

    // A generated shape as a mesh: a vertex buffer of stride 32 ("POSITION"
    // 3 floats at 0, "NORMAL" 3 at 12, "TEXCOORD" 2 at 24) and a 16-bit
    // index buffer, both static draw and filled through write-only mappings,
    // and one bin (first index 0, second field indexCount - 1, indexCount,
    // vertices 0 .. V - 1, the shape's primitive). Null (logged) for an empty
    // shape or when a buffer cannot be mapped.
    static ember::Ref<ember::Mesh> createMesh(const ShapeMesh& shape);

    // Generates the cone, makes its mesh and the mesh's vertex array for
    // program, and keeps program and samplers. projectorMatrices chooses the
    // per-light matrices render sends (see there). "volLength" becomes the
    // generator's length, "sliceStep" its length / slices. False (logged)
    // when the generator refuses its parameters, for a null program, or when
    // the mesh or array cannot be made. The generator's segments and filled
    // become "coneSegments" and "coneFilled" (which the programs' vertex
    // stages read to bring each ring in to where its haze can be seen).
    bool create(const ConeSliceGenerator& generator, ember::Program* program, ember::SamplerSet* samplers,
                bool projectorMatrices);
    // The same with the sampler set built here: the G-buffer's
    // "diffuse_specular" and "normal_depth", volumeTexture as "volume",
    // shapeTexture as "shape" and, when not null, shadowTexture as
    // "shadowmap" (a light's own map replaces it while its cone draws).
    bool create(const ConeSliceGenerator& generator, ember::Program* program, const char* volumeTexture,
                const char* shapeTexture, const char* shadowTexture, bool projectorMatrices);

    // A framebuffer holding the light accumulation as its colour and the
    // scene's depth as its depth attachment, or null (the default). With one,
    // render draws the slices into it with the depth test on (less, no
    // writes) and then binds again the framebuffer it found: a slice pixel
    // behind a surface adds nothing, and one the test rejects costs no
    // fragment work. The program's slices must stand no farther than the
    // nearest point they light: "marrow/volslice" keeps each slice's own
    // depth, "marrow/volslice2" puts a footprint at its slab's nearest.
    void setDepthTarget(ember::Framebuffer* target);
    // The manifest's "light_accumulation_depth" as the depth target. False
    // (logged, naming it) when there is no such framebuffer.
    bool useSceneDepth();

    // With lights empty (or before create, or without a device) nothing at
    // all happens. Otherwise: the additive states (AdditiveStates; the dust
    // leaves the same ones); the program with "viewport" = the frame's inverse
    // target size, "projCoeffs" = its five projection coefficients,
    // "volLength", "sliceStep", "coneSegments" and "coneFilled"; the samplers
    // and the cone's vertex array.
    // Then for each light in order: "lightColor" = colour * intensity (light
    // nodes only); with projectorMatrices, TextureMatrix = its projector
    // matrix (projective lights; zeros for other nodes, which leaves the
    // cone dark) and ShadowMatrix = its shadow matrix with its own shadow map
    // on "shadowmap" when it casts a shadow and has a map, zeros otherwise
    // (the program reads zeros as unshadowed); the model matrices with
    // model-view = view * the light's world matrix; one drawRangeElements of
    // the mesh's bin. Finally the vertex array is unbound.
    void render(const LitFrame& frame, const std::vector<ember::Ref<ember::Node>>& lights);

    ember::Mesh* mesh() const { return mesh_.get(); }
    ember::Program* program() const { return program_.get(); }
    ember::VertexArrayObject* vertexArray() const { return vertexArray_.get(); }
    ember::SamplerSet* samplers() const { return samplers_.get(); }
    float volLength() const { return volLength_; }
    float sliceStep() const { return sliceStep_; }
    bool projectorMatrices() const { return projectorMatrices_; }
    int32_t segments() const { return segments_; }
    bool filled() const { return filled_; }
    ember::Framebuffer* depthTarget() const { return depthTarget_.get(); }

private:
    ember::Ref<ember::Mesh> mesh_;
    ember::Ref<ember::Program> program_;
    ember::Ref<ember::VertexArrayObject> vertexArray_;
    ember::Ref<ember::SamplerSet> samplers_;
    ember::Ref<ember::Framebuffer> depthTarget_;
    float volLength_ = 0.0f;
    float sliceStep_ = 0.0f;
    int32_t segments_ = 0;
    bool filled_ = false;
    bool projectorMatrices_ = false;
};

}  // namespace qm
