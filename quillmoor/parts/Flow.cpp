/*
 * Runs the Flow part, whose CPU-side state lives in FlowModel. buildScene loads the programs and
 * sampler sets, one FlowSolver2D per text image plus the background field, and one vertex buffer
 * of shape points. Each frame, update advances the shapes, and render runs advect (a
 * transform-feedback pass with the shape uniforms) before the base deferred render. After
 * lighting, afterLighting draws the particles, the credits discs and the greetings glyphs under
 * flowProjection, then restores the saved projection. releaseObjects drops every reference, from
 * terminate and from the destructor.
 */
#include "parts/Flow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Logger.h"
#include "core/PassProfiler.h"
#include "post/BlitEngine.h"
#include "rend/BufferObject.h"
#include "rend/Device.h"
#include "rend/Framebuffer.h"
#include "rend/Program.h"
#include "rend/Registry.h"
#include "rend/Sampler.h"
#include "rend/VertexArrayObject.h"
#include "scene/AmbientLight.h"
#include "scene/Camera.h"
#include "scene/Envelope.h"
#include "scene/Group.h"
#include "scene/Scene.h"

namespace qm {

using namespace ember;

namespace {

// A sampler set holding one registered texture under one sampler name of program.
Ref<SamplerSet> samplersFor(Program* program, const char* texture, const char* sampler) {
    // The builder binds the registered texture to the named sampler uniform of program; the set is
    // applied later with setSamplerSet.
    SamplerSetBuilder builder;
    builder.setProgram(program);
    builder.addTexture(texture, sampler);
    return builder.samplerSet();
}

}  // namespace

Flow::Flow() : DemoPart("Flow") {
    // The "camera" envelope is declared before the model's tail, so it is read ahead of the shape
    // tail.
    parameters_.envelope("camera", &partEnvelope);
    model_.declareTail(parameters_);
}

Flow::~Flow() {
    releaseObjects();
}

FlowSolver2D* Flow::system(int32_t j) const {
    // Out-of-range indices yield null rather than touching the array.
    return j >= 0 && j < FlowModel::SystemCount ? systems_[j].get() : nullptr;
}

int32_t Flow::count(int32_t j) const {
    return j >= 0 && j < FlowModel::SystemCount ? counts_[j] : 0;
}

Mat4 Flow::flowProjection() {
    // x runs from -6 to 6 and y from 4 down to -4, matching the 12 x 8 rectangle that
    // textParticles and fieldParticles fill.
    return Mat4::orthographic(-6.0f, 6.0f, 4.0f, -4.0f, -1.0f, 1.0f);
}

Ref<Scene> Flow::buildScene() {
    Ref<Framebuffer> backbuffer = framebufferRegistry().get("backbuffer");
    // Without a backbuffer the width is 0, which makes shapeScale_ 0, so every disc and glyph is
    // drawn with size 0.
    const int32_t width = backbuffer ? backbuffer->width() : 0;

    updateProgram_ = requireProgram("marrow/updateflow");
    particleProgram_ = requireProgram("marrow/drawflow");
    shapeProgram_ = requireProgram("marrow/drawshape");
    greetingsProgram_ = requireProgram("marrow/greetings");
    // Returning here leaves nothing else built; later failures return null with earlier objects
    // still held until releaseObjects.
    if (!updateProgram_ || !particleProgram_ || !shapeProgram_ || !greetingsProgram_) return {};
    velocitySamplers_ = samplersFor(updateProgram_.get(), "curl_vel_2d", "velocityField");
    particleSamplers_ = samplersFor(particleProgram_.get(), "circle", "particle");
    creditsSamplers_ = samplersFor(shapeProgram_.get(), "credits", "particle");
    // Pixels per world unit, because the view is 12 units wide. For example, a width of 1920 gives
    // 160.
    shapeScale_ = static_cast<float>(width) / 12.0f;

    shapeVertices_ = new VertexBuffer();
    // One attribute of 4 floats, so the stride is 16 bytes.
    shapeVertices_->setStride(16);
    shapeVertices_->addAttribute(AttributeSemantic::Position, 0, 4);
    shapeVertices_->create();
    // Every shape point sits at the origin with w = 1. Each disc's position comes from the model
    // matrix set before its draw.
    const float points[FlowModel::ShapeCount][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
                                                    {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    shapeVertices_->bufferData(BufferUsage::StaticDraw, sizeof points, points);
    shapeVertices_->unbind();
    // Built with no index buffer; the shapes are drawn with drawArrays, one point each.
    shapeVertexArray_ =
        VertexArrayObjectBuilder::buildVertexArrayObject(shapeProgram_.get(), shapeVertices_.get(), nullptr);
    greetingsSamplers_ = samplersFor(greetingsProgram_.get(), "greetings", "particle");

    for (int32_t k = 0; k < FlowModel::TextCount; ++k) {
        std::vector<FlowParticle> particles;
        // A missing or unreadable image aborts the whole scene.
        if (!FlowModel::loadTextParticles(FlowModel::textImagePath(k), particles)) return Ref<Scene>();
        systems_[k] = new FlowSolver2D();
        counts_[k] = static_cast<int32_t>(particles.size());
        // The solver receives the particles' initial positions. The vector is local, so initiate
        // must consume them before the loop iteration ends.
        if (!systems_[k]->initiate(updateProgram_.get(), particles.data(), counts_[k])) return Ref<Scene>();
    }
    const std::vector<FlowParticle> field = FlowModel::fieldParticles();
    systems_[FlowModel::FieldSystem] = new FlowSolver2D();
    // The field system's count is the fixed FieldParticles, not derived from the vector.
    counts_[FlowModel::FieldSystem] = FlowModel::FieldParticles;
    if (!systems_[FlowModel::FieldSystem]->initiate(updateProgram_.get(), field.data(),
                                                    FlowModel::FieldParticles))
        return Ref<Scene>();

    // The shapes must exist before update and afterLighting, which only walk model_.shapes.
    model_.initiateShapes();

    if (!createComposite() || !loadParameters("flow.dat")) return Ref<Scene>();

    Ref<Group> root(new Group());
    createFixedCamera(root.get());
    root->addChild(new AmbientLight(Vec3(1.0f, 1.0f, 1.0f), 0.25f));
    Ref<Scene> scene(new Scene(root.get()));
    // The camera and light are fixed, so their transforms are cached once.
    scene->cacheTransforms();
    return scene;
}

void Flow::releaseObjects() {
    greetingsSamplers_ = nullptr;
    greetingsProgram_ = nullptr;
    // The solvers are dropped from the last index down, keeping the reverse creation order.
    for (int32_t j = FlowModel::SystemCount - 1; j >= 0; --j) {
        systems_[j] = nullptr;
        counts_[j] = 0;
    }
    shapeVertexArray_ = nullptr;
    shapeVertices_ = nullptr;
    creditsSamplers_ = nullptr;
    shapeProgram_ = nullptr;
    particleSamplers_ = nullptr;
    particleProgram_ = nullptr;
    velocitySamplers_ = nullptr;
    updateProgram_ = nullptr;
}

void Flow::terminate() {
    releaseObjects();
    DemoPart::terminate();
}

bool Flow::load(std::istream& in) {
    if (!DemoPart::load(in)) return false;
    // After the base reads the tail into the base shape arrays, the live uniforms are reset from
    // those new values.
    model_.resetShapeInfo();
    return true;
}

void Flow::update(float beat, float dt) {
    // The shapes move before the base update, so this frame's uniforms are ready for advect.
    model_.updateShapes(beat, dt);
    DemoPart::update(beat, dt);
}

void Flow::render(Device* device, float beat, float dt) {
    if (!device) return;
    {
        ember::PassProfiler::Scope scope(ember::PassProfiler::Advection);
        // Advection comes before the deferred render, so drawing sees the positions from this
        // step.
        advect(device, beat, dt);
    }
    DemoPart::render(device, beat, dt);
}

void Flow::skipFrames(Device* device, int64_t count, float beat, float dt) {
    if (!device) return;
    // Each skipped frame still updates and advects, because the particle state depends on every
    // earlier frame.
    for (int64_t i = 0; i < count; ++i) {
        update(beat, dt);
        advect(device, beat, dt);
        skipRender(1);
    }
}

void Flow::advect(Device* device, float beat, float dt) {
    // Does nothing until buildScene has loaded the update program.
    if (!updateProgram_) return;
    // Transform feedback only writes buffers, so rasterisation is turned off for the pass and
    // restored at the end.
    device->disableRasterization();
    device->setProgram(updateProgram_.get());
    Program* program = updateProgram_.get();
    program->setUniform1f("time", beat);
    program->setUniform1f("timeStep", dt);
    program->setUniform1f("deltaX", model_.deltaX);
    // Each upload is ShapeCount vec4 values, starting at the first element's x.
    program->setUniform4fv("shapeParams", FlowModel::ShapeCount, &model_.shapeParams[0].x);
    program->setUniform4fv("shapeInfo", FlowModel::ShapeCount, &model_.shapeInfo[0].x);
    program->setUniform1f("envelope", model_.envelope);
    program->setUniform1f("noiseLengthScale", model_.noiseLengthScale);
    program->setUniform1f("noiseGain", model_.noiseGain);
    device->setSamplerSet(velocitySamplers_.get());
    for (int32_t j = 0; j < FlowModel::SystemCount; ++j) {
        // A system outside its beat window keeps its buffers untouched.
        if (!systems_[j] || !model_.active(j, beat)) continue;
        // This replaces the timeStep set above for each system. At window position 0 a text system
        // moves at 0.01 * dt; the field always moves at dt.
        program->setUniform1f("timeStep", model_.advectionWeight(j, beat) * dt);
        systems_[j]->advect(device);
    }
    device->enableRasterization();
}

void Flow::afterLighting(const LitFrame& frame) {
    Device* device = frame.device;
    const float beat = frame.beat;
    // Source colour is added unscaled while the destination is scaled by one minus source alpha,
    // so the sprites must output premultiplied colour.
    BlendState blend;
    blend.enabled = true;
    blend.equation = BlendEquation::Add;
    blend.srcColor = BlendFactor::One;
    blend.dstColor = BlendFactor::OneMinusSrcAlpha;
    blend.drawBufferMask = 1;
    device->setBlendState(blend);

    const float* stored = device->matrix(StandardMatrix::ProjectionMatrix);
    Mat4 savedProjection;
    // The current projection is copied so it can be restored after drawing, because flowProjection
    // replaces it for this pass only.
    std::copy(stored, stored + 16, savedProjection.m);
    device->setMatrix(StandardMatrix::ProjectionMatrix, flowProjection());
    // Lets the vertex shaders set the point sprite size from the "size" uniform.
    device->programPointSize(true);

    if (particleProgram_) {
        Program* program = particleProgram_.get();
        device->setProgram(program);
        setModelMatrices(Mat4::identity(), *device, program->usedMatrices());
        program->setUniform1f("size", particleSize_);
        device->setSamplerSet(particleSamplers_.get());
        for (int32_t j = 0; j < FlowModel::SystemCount; ++j) {
            if (!systems_[j] || !model_.active(j, beat)) continue;
            // For example, at window position 0.75 sizeFactor is 2 * (1 - 0.5) = 1, giving a
            // 5-pixel sprite.
            program->setUniform1f("size", particleSize_ * model_.sizeFactor(j, beat));
            systems_[j]->draw(device);
        }
    }

    const int32_t shapeCount =
        std::min<int32_t>(FlowModel::ShapeCount, static_cast<int32_t>(model_.shapes.size()));
    if (shapeProgram_ && shapeVertexArray_) {
        Program* program = shapeProgram_.get();
        device->setProgram(program);
        device->setSamplerSet(creditsSamplers_.get());
        device->setVertexArrayObject(shapeVertexArray_.get());
        for (int32_t i = 0; i < shapeCount; ++i) {
            const FlowModel::Vec4& info = model_.shapeInfo[i];
            const FlowShape& shape = model_.shapes[static_cast<size_t>(i)];
            // Wraps even negative cells into 0..5. For example, -1 gives ((-1 % 6) + 6) % 6 = 5.
            const int32_t cell = ((shape.cell % 6) + 6) % 6;
            // For example, a radius of 0.1 with a scale of 160 gives a size of 0.1 * 160 * 1.25 =
            // 20.
            program->setUniform1f("size", info.z * shapeScale_ * 1.25f);
            program->setUniform2f("uvOffset", FlowModel::creditsOffsets[cell][0],
                                  FlowModel::creditsOffsets[cell][1]);
            program->setUniform2f("uvScale", FlowModel::creditsUvScale[0], FlowModel::creditsUvScale[1]);
            setModelMatrices(Mat4::translation(info.x, info.y, 0.0f), *device, program->usedMatrices());
            // Draws vertex i of the buffer as a single point, moved to the disc centre by the
            // model matrix.
            device->drawArrays(PrimitiveType::Points, i, 1);
        }
        // The next program switch would otherwise disable the shape input in this array.
        device->setVertexArrayObject(nullptr);
    }

    // The greetings need 16 glyph offset pairs, that is 32 floats, which initiateShapes provides.
    if (greetingsProgram_ && shapeVertexArray_ && model_.glyphOffsets.size() >= 32) {
        Program* program = greetingsProgram_.get();
        device->setProgram(program);
        program->setUniform2f("uvSize", model_.uvSize[0], model_.uvSize[1]);
        device->setSamplerSet(greetingsSamplers_.get());
        device->setVertexArrayObject(shapeVertexArray_.get());
        for (int32_t i = 0; i < shapeCount; ++i) {
            const FlowModel::Vec4& info = model_.shapeInfo[i];
            // Wraps the glyph into 0..15 so that 2 * glyph + 1 stays below 32.
            const int32_t glyph = ((model_.shapes[static_cast<size_t>(i)].glyph % 16) + 16) % 16;
            program->setUniform1f("size", info.z * shapeScale_ * 1.25f);
            program->setUniform2f("uvOffset", model_.glyphOffsets[static_cast<size_t>(2 * glyph)],
                                  model_.glyphOffsets[static_cast<size_t>(2 * glyph + 1)]);
            setModelMatrices(Mat4::translation(info.x, info.y, 0.0f), *device, program->usedMatrices());
            device->drawArrays(PrimitiveType::Points, i, 1);
        }
    }

    // Unbinds, turns off program point size and restores the saved projection, so the rest of the
    // frame is unaffected.
    device->setVertexArrayObject(nullptr);
    device->programPointSize(false);
    device->setMatrix(StandardMatrix::ProjectionMatrix, savedProjection);
}

}  // namespace qm
