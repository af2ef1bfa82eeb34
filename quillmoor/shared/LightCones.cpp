/*
 * Builds a stack of cone slices once and draws it once per light node, additively, into the target
 * the frame left bound. create runs the generator, turns its shape into static vertex and index
 * buffers and a vertex array for the given program, and only then stores mesh, program, array,
 * samplers and the generator's length, slice step, segments and filled flag. render does nothing
 * until those are set. setDepthTarget or useSceneDepth may come before any render; render then
 * switches to that framebuffer for the draws and afterwards binds again the one it found.
 */
#include "shared/LightCones.h"

#include <cstring>
#include <string>

#include "core/Logger.h"
#include "generators/ConeSliceGenerator.h"
#include "lighting/DeferredScene.h"
#include "loaders/Mesh.h"
#include "rend/BufferObject.h"
#include "rend/Device.h"
#include "rend/Framebuffer.h"
#include "rend/Program.h"
#include "rend/Registry.h"
#include "rend/Sampler.h"
#include "rend/VertexArrayObject.h"
#include "scene/Light.h"
#include "scene/ProjectiveLight.h"
#include "scene/Scene.h"
#include "shared/AdditiveStates.h"

namespace qm {

using namespace ember;

namespace {

const char* const kSource = "quillmoor/shared/LightCones";

// Allocates size bytes of static data in buffer and copies bytes in through
// a write-only mapping; the buffer is left unbound.
bool fill(BufferObject& buffer, const void* bytes, size_t size) {
    // bufferData with a null pointer only allocates the store; the bytes arrive through the
    // mapping below, so size must match what bytes points at.
    buffer.create();
    buffer.bufferData(BufferUsage::StaticDraw, static_cast<GLsizeiptr>(size), nullptr);
    void* target = buffer.map(MapAccess::WriteOnly);
    // A failed mapping still unbinds, so no buffer stays bound for later buffer calls.
    if (!target) {
        buffer.unbind();
        return false;
    }
    std::memcpy(target, bytes, size);
    // The unmap result decides success, so a mapping that fails to unmap counts as a failed fill.
    const bool unmapped = buffer.unmap();
    buffer.unbind();
    return unmapped;
}

// Every element is zeroed. render sends this matrix where a node has no projector or shadow matrix
// of its own.
Mat4 zeroMatrix() {
    Mat4 m;
    std::memset(m.m, 0, sizeof(m.m));
    return m;
}

}  // namespace

LightCones::LightCones() = default;

LightCones::~LightCones() = default;

Ref<Mesh> LightCones::createMesh(const ShapeMesh& shape) {
    // Rejecting empty shapes here also keeps vertexCount - 1 and indexCount - 1 below from
    // wrapping around on unsigned zero.
    if (shape.vertices.empty() || shape.indices.empty()) {
        Logger::instance().writeLocated(kSource, "LightCones::createMesh", __LINE__, "Empty shape");
        return {};
    }
    Ref<VertexBuffer> vertices(new VertexBuffer());
    vertices->setStride(static_cast<int32_t>(sizeof(ShapeVertex)));
    vertices->addAttribute(AttributeSemantic::Position, 0, 3);
    vertices->addAttribute(AttributeSemantic::Normal, 12, 3);
    vertices->addAttribute(AttributeSemantic::TexCoord, 24, 2);
    Ref<IndexBuffer> indices(new IndexBuffer());
    // Two-byte indices match the uint16_t data copied below, and that in turn caps a shape at
    // 65536 addressable vertices.
    indices->setIndexSize(2);
    if (!fill(*vertices, shape.vertices.data(), shape.vertices.size() * sizeof(ShapeVertex)) ||
        !fill(*indices, shape.indices.data(), shape.indices.size() * sizeof(uint16_t))) {
        Logger::instance().writeLocated(kSource, "LightCones::createMesh", __LINE__,
                                        "Unable to map the shape's buffers");
        return {};
    }
    const uint32_t vertexCount = static_cast<uint32_t>(shape.vertices.size());
    const uint32_t indexCount = static_cast<uint32_t>(shape.indices.size());
    MeshBin bin;
    bin.firstIndex = 0;
    // For example, a shape of 100 vertices and 300 indices gives a bin with reserved 299,
    // indexCount 300 and vertices 0 to 99.
    bin.reserved = indexCount - 1;
    bin.indexCount = indexCount;
    bin.minIndex = 0;
    bin.maxIndex = vertexCount - 1;
    bin.primitiveType = static_cast<uint32_t>(shape.primitive);
    Ref<Mesh> mesh(new Mesh(vertices, indices, {bin}));
    mesh->setCounts(vertexCount, indexCount);
    return mesh;
}

bool LightCones::create(const ConeSliceGenerator& generator, Program* program, const char* volumeTexture,
                        const char* shapeTexture, const char* shadowTexture, bool projectorMatrices) {
    SamplerSetBuilder samplers;
    samplers.setProgram(program);
    samplers.addTexture("diffuse_specular", "diffuse_specular");
    samplers.addTexture("normal_depth", "normal_depth");
    samplers.addTexture(volumeTexture, "volume");
    samplers.addTexture(shapeTexture, "shape");
    // Without a shadow texture the "shadowmap" sampler is left out of the set.
    if (shadowTexture) samplers.addTexture(shadowTexture, "shadowmap");
    // Hands the built set to the other create; the program must already be known to the builder
    // before textures are added.
    return create(generator, program, samplers.samplerSet().get(), projectorMatrices);
}

bool LightCones::create(const ConeSliceGenerator& generator, Program* program, SamplerSet* samplers,
                        bool projectorMatrices) {
    // The program is checked before the generator runs, so a null program never costs a shape.
    if (!program) {
        Logger::instance().writeLocated(kSource, "LightCones::create", __LINE__, "No cone program");
        return false;
    }
    ShapeMesh shape;
    if (!generator.generate(shape)) return false;
    Ref<Mesh> mesh = createMesh(shape);
    if (!mesh) return false;
    Ref<VertexArrayObject> array =
        VertexArrayObjectBuilder::buildVertexArrayObject(program, mesh->vertexBuffer(), mesh->indexBuffer());
    if (!array) {
        Logger::instance().writeLocated(kSource, "LightCones::create", __LINE__,
                                        "Unable to build the cone vertex array");
        return false;
    }
    // Members change only after every step has succeeded, so any failed create leaves the previous
    // cone, program and samplers in place.
    mesh_ = mesh;
    program_ = program;
    vertexArray_ = array;
    samplers_ = samplers;
    volLength_ = generator.length;
    // For example, length 48 over 256 slices gives a sliceStep of 0.1875.
    sliceStep_ = generator.length / static_cast<float>(generator.slices);
    segments_ = generator.segments;
    filled_ = generator.filled;
    projectorMatrices_ = projectorMatrices;
    return true;
}

void LightCones::setDepthTarget(Framebuffer* target) {
    depthTarget_ = target;
}

bool LightCones::useSceneDepth() {
    const char* const name = "light_accumulation_depth";
    // The registry lookup happens now, not per frame, so a framebuffer registered later is not
    // seen until this is called again.
    Ref<Framebuffer> target = framebufferRegistry().get(name);
    if (!target) {
        Logger::instance().writeLocated(kSource, "LightCones::useSceneDepth", __LINE__,
                                        std::string("No framebuffer \"") + name + "\"");
        return false;
    }
    depthTarget_ = target;
    return true;
}

void LightCones::render(const LitFrame& frame, const std::vector<Ref<Node>>& lights) {
    Device* device = frame.device;
    if (!device || lights.empty() || !program_ || !vertexArray_ || !mesh_) return;
    AdditiveStates::apply(device);
    // Captured before any switch so that the end of render can bind it again.
    Ref<Framebuffer> previous = device->currentFramebuffer();
    if (depthTarget_) {
        device->setFramebuffer(depthTarget_.get());
        // Starts from the additive depth-stencil state so its other fields stay as they are; only
        // the test and its function change.
        DepthStencilState tested = AdditiveStates::depthStencil();
        tested.depthTest = true;
        tested.depthFunc = CompareFunc::Less;
        device->setDepthStencilState(tested);
    }
    device->setProgram(program_.get());
    program_->setUniform2f("viewport", frame.inverseSize[0], frame.inverseSize[1]);
    program_->setUniform1fv("projCoeffs", 5, frame.projCoeffs);
    program_->setUniform1f("volLength", volLength_);
    program_->setUniform1f("sliceStep", sliceStep_);
    program_->setUniform1i("coneSegments", segments_);
    program_->setUniform1i("coneFilled", filled_ ? 1 : 0);
    device->setSamplerSet(samplers_.get());
    device->setVertexArrayObject(vertexArray_.get());

    // createMesh always makes exactly one bin, so every light draws that bin alone.
    const MeshBin& bin = mesh_->bins()[0];
    const Mat4 zero = zeroMatrix();
    for (const Ref<Node>& node : lights) {
        // Null entries are skipped without a draw; any node that is not a light is still drawn,
        // with zero matrices when projectorMatrices is set.
        if (!node) continue;
        if (node->isLight()) {
            const Light& light = static_cast<const Light&>(*node);
            const Vec3 c = light.color * light.intensity;
            // Only light nodes set this, so a non-light node draws with whatever "lightColor" the
            // program last held.
            program_->setUniform3f("lightColor", c.x, c.y, c.z);
            if (projectorMatrices_) {
                device->setMatrix(StandardMatrix::TextureMatrix,
                                  light.kind() == Light::Projective
                                      ? static_cast<const ProjectiveLight&>(light).projectorMatrix
                                      : zero);
                // Both a shadow-casting flag and a map are required. A bound light's map stays on
                // "shadowmap" for later lights too, but their zero ShadowMatrix keeps them from
                // using it.
                const bool shadowed = light.castsShadow && light.shadowMap;
                device->setMatrix(StandardMatrix::ShadowMatrix, shadowed ? light.shadowMatrix : zero);
                if (shadowed) device->setSampler("shadowmap", light.shadowMap.get());
            }
        } else if (projectorMatrices_) {
            device->setMatrix(StandardMatrix::TextureMatrix, zero);
            device->setMatrix(StandardMatrix::ShadowMatrix, zero);
        }
        setModelMatrices(frame.view * node->transform.world, *device, program_->usedMatrices());
        device->drawRangeElements(static_cast<PrimitiveType>(bin.primitiveType), bin.minIndex, bin.maxIndex,
                                  static_cast<int32_t>(bin.indexCount), static_cast<int32_t>(bin.firstIndex));
    }
    // Program and samplers stay bound; only the vertex array and, with a depth target, the depth
    // state and framebuffer are put back.
    device->setVertexArrayObject(nullptr);
    if (depthTarget_) {
        device->setDepthStencilState(AdditiveStates::depthStencil());
        device->setFramebuffer(previous.get());
    }
}

}  // namespace qm
