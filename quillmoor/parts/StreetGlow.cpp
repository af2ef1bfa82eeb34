/*
 * Draws a world-space mesh of glowing surfaces additively into the lit image. create builds the
 * vertex array and samplers once, and render then binds them, sets the intensity and draws the
 * mesh's first bin. Nothing is drawn until create has succeeded.
 */
#include "parts/StreetGlow.h"

#include "core/Logger.h"
#include "loaders/Mesh.h"
#include "rend/Device.h"
#include "rend/Program.h"
#include "rend/Sampler.h"
#include "rend/VertexArrayObject.h"
#include "scene/Scene.h"
#include "shared/AdditiveStates.h"

namespace qm {

using namespace ember;

namespace {
const char* const kSource = "quillmoor/parts/StreetGlow";
}

StreetGlow::StreetGlow() = default;

StreetGlow::~StreetGlow() = default;

bool StreetGlow::create(Mesh* mesh, Program* program) {
    if (!mesh || !program || mesh->bins().empty()) {
        // A present program means the mesh is at fault, whether null or without bins. Otherwise
        // the message names the program, even when the mesh is missing too.
        Logger::instance().writeLocated(kSource, "StreetGlow::create", __LINE__,
                                        program ? "No glow mesh" : "No glow program");
        return false;
    }
    Ref<VertexArrayObject> array =
        VertexArrayObjectBuilder::buildVertexArrayObject(program, mesh->vertexBuffer(), mesh->indexBuffer());
    if (!array) {
        Logger::instance().writeLocated(kSource, "StreetGlow::create", __LINE__,
                                        "Unable to build the glow's vertex array");
        return false;
    }
    SamplerSetBuilder samplers;
    samplers.setProgram(program);
    samplers.addTexture("street-diff", "diffuse");
    samplers.addTexture("normal_depth", "normal_depth");
    // Members are assigned only after every step has succeeded, so a failed create leaves earlier
    // state untouched.
    mesh_ = mesh;
    program_ = program;
    vertexArray_ = array;
    samplers_ = samplers.samplerSet();
    return true;
}

void StreetGlow::render(const LitFrame& frame, float intensity) {
    Device* device = frame.device;
    if (!device || !program_ || !vertexArray_) return;
    AdditiveStates::apply(device);
    device->setProgram(program_.get());
    program_->setUniform1f("intensity", intensity);
    device->setSamplerSet(samplers_.get());
    device->setVertexArrayObject(vertexArray_.get());
    setModelMatrices(frame.view, *device, program_->usedMatrices());
    // Only bin 0 is drawn; create refused meshes without bins, so it exists.
    const MeshBin& bin = mesh_->bins()[0];
    device->drawRangeElements(static_cast<PrimitiveType>(bin.primitiveType), bin.minIndex, bin.maxIndex,
                              static_cast<int32_t>(bin.indexCount), static_cast<int32_t>(bin.firstIndex));
    device->setVertexArrayObject(nullptr);
}

}  // namespace qm
