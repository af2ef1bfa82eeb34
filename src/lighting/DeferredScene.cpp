/*
 * Implements the deferred renderer's frame: render sets up the camera matrices and the composite's
 * values, fillLightBuffer writes one 48-byte record per light, renderGBuffer draws the scene into
 * the G-buffer, and drawLights accumulates the lights as points before afterLighting and the
 * composite run. initiateLights fixes the order that every later step depends on: lights_ sorted
 * by kind and, within a kind, plain lights before shadow casters, with lightStart and shadowStart
 * recording where each run begins. programs_, samplers_ and vertexArrays_ are parallel tables
 * indexed by shader-table slot, with a null entry where an optional program is missing. Shadow
 * maps are drawn separately by renderSpotShadow and renderProjectiveShadow, which write each
 * light's shadowMatrix for the light pass to read.
 */
#include "lighting/DeferredScene.h"

#include <algorithm>
#include <cmath>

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
#include "scene/AreaLight.h"
#include "scene/Camera.h"
#include "scene/CubeLight.h"
#include "scene/Envelope.h"
#include "scene/Light.h"
#include "scene/LinearLight.h"
#include "scene/Node.h"
#include "scene/PointLight.h"
#include "scene/ProjectiveLight.h"
#include "scene/Scene.h"
#include "scene/SpotLight.h"
#include "scene/StateSet.h"
#include "scene/Transform.h"

namespace ember {

namespace {

// Indexed by shader-table slot: kind k at k, its shadow variant at 8 + k, the particle program
// last; initiateLights and programName rely on this order.
const char* const kProgramNames[DeferredScene::ProgramCount] = {
    "deferred/dirlight",
    "deferred/pointlight",
    "deferred/spotlight",
    "deferred/arealight",
    "deferred/linearlight",
    "deferred/cubelight",
    "deferred/ambientlight",
    "deferred/projectivelight",
    "deferred/dirlight_shadow",
    "deferred/pointlight_shadow",
    "deferred/spotlight_shadow",
    "deferred/arealight_shadow",
    "deferred/linearlight_shadow",
    "deferred/cubelight_shadow",
    "deferred/ambientlight_shadow",
    "deferred/projectivelight_shadow",
    "deferred/light_particle",
};

// Sampler name <- registered texture name, given to every light program.
const char* const kSamplerBindings[][2] = {
    {"diffuse_specular", "diffuse_specular"}, {"normal_depth", "normal_depth"}, {"depth", "backbuffer_depth"},
    {"cubemap", "cubemaps/viruslight"},       {"proj_tex", "pointlight"},       {"particle", "pointlight"},
};

// Collects every node with the light bit: a node, then its children, then its
// next sibling (iterative over siblings).
void collectLights(Node* first, std::vector<Ref<Light>>& out) {
    // Pre-order walk: recursion goes one level deeper per tree level while siblings are followed
    // by the loop, so lights_ holds tree order before the sort.
    for (Node* node = first; node; node = node->nextSibling()) {
        // The light bit is taken as proof for the downcast; the Ref takes a counted reference, so
        // the light stays alive here even if it leaves the tree.
        if (node->isLight()) out.emplace_back(static_cast<Light*>(node));
        collectLights(node->firstChild(), out);
    }
}

}  // namespace

// Bounds-checked lookup; 16 gives "deferred/light_particle", while 17 or -1 gives null.
const char* DeferredScene::programName(int32_t index) {
    return index >= 0 && index < ProgramCount ? kProgramNames[index] : nullptr;
}

DeferredScene::DeferredScene() = default;

DeferredScene::~DeferredScene() = default;

bool DeferredScene::initiate() {
    // Created before anything can fail, because renderGBuffer uses the state set without a null
    // test.
    stateSet_ = new StateSet();
    scene_ = buildScene();
    if (!scene_) return false;
    // initiateLights walks scene_'s root, so it must follow buildScene.
    if (!initiateLights()) return false;
    // After an earlier failure these stay null, and render then returns at its guard without
    // drawing.
    gbuffer_ = framebufferRegistry().get("gbuffer");
    lightAccumulation_ = framebufferRegistry().get("light_accumulation");
    // Null when the registry has no such entry; drawLights then draws straight into
    // light_accumulation without a depth test.
    lightDepthTarget_ = framebufferRegistry().get("light_accumulation_depth");
    return true;
}

bool DeferredScene::initiateLights() {
    // Cleared first so a repeated initiate rebuilds the tables instead of appending past
    // ProgramCount entries.
    programs_.clear();
    samplers_.clear();
    vertexArrays_.clear();
    for (int32_t i = 0; i < ProgramCount; ++i) {
        Ref<Program> program = programRegistry().get(kProgramNames[i]);
        // Only the eight base programs are required; a missing shadow or particle program still
        // gets a null entry so every table stays indexed by slot.
        if (!program && i < KindCount) {
            Logger::instance().writeFormatted("DeferredScene::initiateLights() unable to find shader: %s",
                                              kProgramNames[i]);
            return false;
        }
        programs_.push_back(program);
        if (program) {
            SamplerSetBuilder builder;
            builder.setProgram(program.get());
            // Each binding is passed as (registered texture, sampler name), the reverse of the
            // table's column order.
            for (const auto& binding : kSamplerBindings) builder.addTexture(binding[1], binding[0]);
            samplers_.push_back(builder.samplerSet());
        } else {
            // A null sampler set keeps samplers_ aligned with programs_.
            samplers_.emplace_back();
        }
    }

    lights_.clear();
    // Without a scene the walk starts from null, collects nothing and fails the check below.
    collectLights(scene_ ? scene_->root() : nullptr, lights_);
    if (lights_.empty()) {
        Logger::instance().writeLine("DeferredScene::initiateLights() no lights defined");
        return false;
    }
    // Groups lights by type ascending and, inside a type, puts non-casters before casters;
    // stable_sort keeps tree order among equals. drawLights draws a kind's plain lights as one
    // contiguous range and its casters after them, so both orderings matter.
    std::stable_sort(lights_.begin(), lights_.end(), [](const Ref<Light>& a, const Ref<Light>& b) {
        if (a->type() != b->type()) return a->type() < b->type();
        return !a->castsShadow && b->castsShadow;
    });

    const int32_t count = static_cast<int32_t>(lights_.size());
    // For each kind k the scan stops at the first light whose kind is k or higher; with kinds
    // grouped in ascending order that is the start of k's run, and an absent kind gets the next
    // run's start, an empty range. Kinds [0,0,2,2,2] give 0,2,2,5,5,5,5,5 and then 5.
    for (int32_t k = 0; k < KindCount; ++k) {
        int32_t first = 0;
        while (first < count && lights_[first]->kind() < k) ++first;
        lightStart[k] = first;
    }
    // The end entry lets every kind take lightStart[k + 1] - lightStart[k] as its count.
    lightStart[KindCount] = count;
    // Because casters sort after non-casters within a kind, the first caster found marks where the
    // caster tail begins; a spot run of 5 with casters at offsets 3 and 4 gives shadowStart 3, and
    // a run without casters keeps -1.
    for (int32_t k = 0; k < KindCount; ++k) {
        shadowStart[k] = -1;
        for (int32_t i = lightStart[k]; i < lightStart[k + 1]; ++i) {
            if (lights_[i]->castsShadow) {
                shadowStart[k] = i - lightStart[k];
                break;
            }
        }
    }

    // One 48-byte record per light: four attributes of three floats at byte offsets 0, 12, 24 and
    // 36, which fillLightBuffer writes as slots 0 to 3.
    lightBuffer_ = new VertexBuffer();
    lightBuffer_->setStride(LightRecordSize);
    lightBuffer_->addAttribute(AttributeSemantic::Position, 0, 3);
    lightBuffer_->addAttribute(AttributeSemantic::Normal, 12, 3);
    lightBuffer_->addAttribute(AttributeSemantic::Color, 24, 3);
    lightBuffer_->addAttribute(AttributeSemantic::TexCoord, 36, 3);
    lightBuffer_->create();
    // Reserves storage without data; 10 lights reserve 480 bytes, refilled each frame by
    // fillLightBuffer through map.
    lightBuffer_->bufferData(BufferUsage::StreamDraw, static_cast<GLsizeiptr>(count) * LightRecordSize,
                             nullptr);
    lightBuffer_->unbind();

    // One vertex array per slot over the same light buffer, null where the program is null, so
    // vertexArrays_ lines up with programs_.
    for (int32_t i = 0; i < ProgramCount; ++i) {
        if (programs_[i])
            vertexArrays_.push_back(VertexArrayObjectBuilder::buildVertexArrayObject(
                programs_[i].get(), lightBuffer_.get(), nullptr));
        else
            vertexArrays_.emplace_back();
    }
    return true;
}

// Every member is a counted reference or a vector of them, so clearing drops this part's hold; on
// a part that never initiated each step meets an empty vector or a null Ref.
void DeferredScene::terminate() {
    programs_.clear();
    samplers_.clear();
    vertexArrays_.clear();
    lights_.clear();
    cameras.clear();
    camera.reset();
    stateSet_.reset();
    scene_.reset();
    lightBuffer_.reset();
    gbuffer_.reset();
    lightAccumulation_.reset();
    lightDepthTarget_.reset();
}

void DeferredScene::update(float beat, float /*dt*/) {
    if (scene_) scene_->update(beat);
}

void DeferredScene::render(Device* device, float beat, float /*dt*/) {
    // The camera is held as a Node, so its type is tested before the Camera cast below; without
    // it, the scene or either framebuffer, nothing is drawn and previousView is left unchanged.
    if (!device || !scene_ || !camera || camera->type() != NodeType::Camera || !gbuffer_ ||
        !lightAccumulation_)
        return;
    Camera* cam = static_cast<Camera*>(camera.get());
    // Aspect of the G-buffer with the height clamped to 1 against division by zero; 1280 x 720
    // gives about 1.778.
    cam->setProjection(static_cast<float>(gbuffer_->width()) /
                       static_cast<float>(std::max(1, gbuffer_->height())));
    const Mat4 projection = cam->projection;
    const Mat4 projectionInverse = projection.inverse();
    // Refreshed each frame after setProjection and handed to the light programs and the composite.
    projCoeffs[0] = projectionInverse.m[0];
    projCoeffs[1] = projectionInverse.m[5];
    projCoeffs[2] = projectionInverse.m[11];
    projCoeffs[3] = projectionInverse.m[14];
    projCoeffs[4] = projectionInverse.m[15];
    device->storeMatrix(StandardMatrix::ProjectionMatrix, projection);
    device->storeMatrix(StandardMatrix::ProjectionMatrixInverse, projectionInverse);

    const Mat4 view = cam->view;
    BlitEngine* blit = composite();
    if (blit) {
        BlitEngine::CameraFrame frame;
        frame.zNear = cam->zNear;
        frame.zFar = cam->zFar;
        frame.projCoeffs = projCoeffs;
        frame.beat = beat;
        // previousView still holds last frame's view here, so the previous P * V must be built
        // before previousView is overwritten below.
        frame.currentInverse = (projection * view).inverse();
        frame.previous = projection * previousView;
        blit->setCameraFrame(frame);
    }
    // Updated whether or not a composite exists, so a composite attached later starts from the
    // last drawn view.
    previousView = view;

    // The light buffer is filled and unmapped before the light pass draws from it, and the
    // G-buffer pass runs before the light pass.
    fillLightBuffer(view);
    renderGBuffer(device, view);
    renderLights(device, view, beat);
    if (blit) blit->render(device);
}

BlitEngine* DeferredScene::composite() const {
    // dynamic_cast yields null for an empty field or an engine of another type, and every caller
    // here tests the result.
    return dynamic_cast<BlitEngine*>(blitEngine.get());
}

void DeferredScene::setComposite(BlitEngine* engine) {
    blitEngine = engine;
}

void DeferredScene::skipFrames(Device* device, int64_t count, float beat, float dt) {
    // With carried state each frame depends on the one before, so Part steps through them;
    // otherwise one update at the final beat and skipRender's bookkeeping stand in for count
    // frames.
    if (carriesState()) {
        Part::skipFrames(device, count, beat, dt);
        return;
    }
    update(beat, dt);
    skipRender(count);
}

void DeferredScene::skipRender(int64_t frames) {
    if (!scene_ || !camera || camera->type() != NodeType::Camera || !gbuffer_ || !lightAccumulation_) return;
    // The first frame drawn after the skip then sees no camera motion across the skipped span.
    previousView = static_cast<Camera*>(camera.get())->view;
    // Lets the composite advance its per-frame state by frames without drawing.
    if (BlitEngine* blit = composite()) blit->skipFrames(frames);
}

void DeferredScene::renderHook(Device* /*device*/, const Mat4& /*view*/, float /*beat*/) {}

void DeferredScene::afterLighting(Device* /*device*/, const Mat4& /*view*/, float /*beat*/) {}

// The light buffer record of one light, in camera view space (see the layout
// on LightRecordSize). Slots a kind does not use are left as they were.
void DeferredScene::fillLightBuffer(const Mat4& view) {
    if (!lightBuffer_ || lights_.empty()) return;
    // Inverse-transpose of the view's 3x3 part, used to carry light axes into view space.
    const Mat3 normalMatrix = inverse3(view.upper3()).transposed();
    // Write-only mapping: records are rewritten slot by slot; when map returns null the loop is
    // skipped but unmap and unbind still run.
    float* records = static_cast<float*>(lightBuffer_->map(MapAccess::WriteOnly));
    if (records) {
        for (size_t i = 0; i < lights_.size(); ++i) {
            Light* light = lights_[i].get();
            // 12 floats per record, so light 3 starts at float 36 (byte 144).
            float* r = records + i * (LightRecordSize / sizeof(float));
            const Mat4& world = light->transform.world;
            const Vec3& worldPosition = light->transform.worldPosition;
            // The world-space direction of the light's local +Z: the transformed point (0,0,1)
            // minus the world position.
            const Vec3 axis = world.transformPoint(Vec3(0, 0, 1)) - worldPosition;
            // Slot s occupies floats 3s to 3s+2 of the record, matching the attribute at byte
            // offset 12 * s.
            auto put = [r](int32_t slot, const Vec3& v) {
                r[slot * 3 + 0] = v.x;
                r[slot * 3 + 1] = v.y;
                r[slot * 3 + 2] = v.z;
            };
            // Slot 0: a directional light stores its normalized world-space axis, every other kind
            // its view-space position.
            if (light->kind() == Light::Directional)
                put(0, axis.normalized());
            else
                put(0, view.transformPoint(worldPosition));
            // Slot 2 holds colour premultiplied by intensity for every kind.
            put(2, light->color * light->intensity);
            switch (light->kind()) {
                case Light::Directional:
                    put(1, Vec3(0, 0, 1));
                    break;
                case Light::Point: {
                    const float range = static_cast<PointLight*>(light)->range;
                    put(1, Vec3(range, range, range));
                    break;
                }
                case Light::Spot: {
                    const SpotLight* spot = static_cast<SpotLight*>(light);
                    put(1, Vec3(spot->cosCone, spot->cosEdge, spot->range));
                    // The cone axis goes through the normal matrix and is not normalized here.
                    put(3, normalMatrix * axis);
                    break;
                }
                case Light::Area: {
                    const float p = static_cast<AreaLight*>(light)->parameter;
                    put(1, Vec3(p, p, p));
                    break;
                }
                case Light::Linear: {
                    const LinearLight* linear = static_cast<LinearLight*>(light);
                    put(1, Vec3(linear->range, linear->length, 0));
                    // A point at distance range along the light's local +Z, taken into view space
                    // through view * world.
                    put(3, (view * world).transformPoint(Vec3(0, 0, linear->range)));
                    break;
                }
                case Light::Cube: {
                    const float p = static_cast<CubeLight*>(light)->parameter;
                    put(1, Vec3(p, p, p));
                    break;
                }
                case Light::Ambient:
                    put(1, Vec3(0, 0, 0));
                    // The bounce from below rides in the slot the kind leaves free.
                    put(3, static_cast<AmbientLight*>(light)->groundColor * light->intensity);
                    break;
                case Light::Projective: {
                    ProjectiveLight* projective = static_cast<ProjectiveLight*>(light);
                    put(1, Vec3(projective->cosCone, projective->cosEdge, projective->range));
                    put(3, normalMatrix * axis);
                    // Recomputes the projector for this frame's view; drawLights reads
                    // projectorMatrix later in the same frame.
                    projective->updateProjector(view);
                    break;
                }
                // Any other kind writes only slots 0 and 2.
                default:
                    break;
            }
        }
    }
    lightBuffer_->unmap();
    lightBuffer_->unbind();
}

void DeferredScene::renderGBuffer(Device* device, const Mat4& view) {
    PassProfiler::Scope scope(PassProfiler::GBuffer);
    // Reciprocal of the size with each dimension clamped to 1; a width of 1920 gives about
    // 0.000521.
    inverseSize_[0] = 1.0f / static_cast<float>(std::max(1, gbuffer_->width()));
    inverseSize_[1] = 1.0f / static_cast<float>(std::max(1, gbuffer_->height()));
    device->setFramebuffer(gbuffer_.get());
    device->clearColorBuffer(0, 0.0f, 0.0f, 0.0f, 0.0f);
    device->clearColorBuffer(1, 0.0f, 0.0f, 1.0f, 1.0f);
    device->clearDepthStencilBuffer(1.0f, 0);
    stateSet_->setDevice(device);
    // The reset and the default blend, depth and rasterizer states keep the additive, uncull state
    // left by the previous frame's light pass out of the scene draw.
    stateSet_->reset();
    device->setBlendState(stateSet_->defaultBlendState());
    device->setDepthStencilState(stateSet_->defaultDepthStencilState());
    device->setRasterizerState(stateSet_->defaultRasterizerState());
    scene_->render(view, stateSet_.get(), 0);
}

// Binds the program of a shader-table slot with its per-pass uniforms,
// samplers and vertex array.
void DeferredScene::bindLightProgram(Device* device, int32_t index) {
    Program* program = programs_[index].get();
    device->setProgram(program);
    // Uniforms are set only when the device reports this program as current, so a null program or
    // one the device did not bind receives none.
    if (program && device->currentProgram() == program) {
        program->setUniform2fv("viewport", 1, inverseSize_);
        program->setUniform1fv("projCoeffs", 5, projCoeffs);
        program->setUniform3f("XAxis", 1.0f, 0.0f, 0.0f);
        program->setUniform3f("YAxis", 0.0f, 1.0f, 0.0f);
    }
    // The sampler set and vertex array are bound even when null, replacing the previous slot's.
    device->setSamplerSet(samplers_[index].get());
    device->setVertexArrayObject(vertexArrays_[index].get());
}

namespace {

// setSampler for a sampler the bound program declares; the device would give
// an undeclared name unit 0 and disturb the G-buffer binding there.
void bindDeclaredSampler(Device* device, const char* name, Texture* texture) {
    Program* program = device->currentProgram();
    if (program && texture && program->findSampler(name)) device->setSampler(name, texture);
}

}  // namespace

void DeferredScene::renderLights(Device* device, const Mat4& view, float beat) {
    // The Lights scope closes when drawLights returns, so AfterLighting opens beside it rather
    // than inside it; afterLighting runs with drawLights' last target and states still bound.
    drawLights(device, view);
    PassProfiler::Scope scope(PassProfiler::AfterLighting);
    afterLighting(device, view, beat);
}

void DeferredScene::drawLights(Device* device, const Mat4& view) {
    PassProfiler::Scope scope(PassProfiler::Lights);
    // Overwrites the G-buffer's inverse size, so the light programs receive the accumulation
    // target's.
    inverseSize_[0] = 1.0f / static_cast<float>(std::max(1, lightAccumulation_->width()));
    inverseSize_[1] = 1.0f / static_cast<float>(std::max(1, lightAccumulation_->height()));
    // Each light program draws at the depth of its light's farthest reach (at
    // the far plane for lights without one). With the scene's depth attached,
    // the test leaves out every pixel whose surface lies beyond it, and the
    // empty ones, which no light lights: they cost no fragment work.
    const bool tested = bool(lightDepthTarget_);
    device->setFramebuffer(tested ? lightDepthTarget_.get() : lightAccumulation_.get());
    device->clearColorBuffer(0, clearColor[0], clearColor[1], clearColor[2], clearColor[3]);

    // Colour adds one to one, so every light's contribution sums; both alpha factors are zero.
    BlendState additive;
    additive.enabled = true;
    additive.equation = BlendEquation::Add;
    additive.srcColor = BlendFactor::One;
    additive.dstColor = BlendFactor::One;
    additive.srcAlpha = BlendFactor::Zero;
    additive.dstAlpha = BlendFactor::Zero;
    additive.drawBufferMask = 1;
    DepthStencilState noDepth;
    noDepth.depthTest = false;
    noDepth.depthWrite = false;
    // Depth writes stay off so one light's points never hide another's; without lightDepthTarget_
    // the test is off as well.
    DepthStencilState beyond = noDepth;
    beyond.depthTest = tested;
    beyond.depthFunc = CompareFunc::Greater;
    RasterizerState noCull;
    noCull.cullEnabled = false;
    device->setBlendState(additive);
    device->setDepthStencilState(beyond);
    device->setRasterizerState(noCull);

    // One pass per kind over its contiguous run; kinds without lights are skipped before any
    // program is bound.
    for (int32_t k = 0; k < KindCount; ++k) {
        const int32_t first = lightStart[k];
        const int32_t count = lightStart[k + 1] - first;
        if (count <= 0) continue;
        bindLightProgram(device, k);
        switch (k) {
            case Light::Spot: {
                // s counts the plain spot lights; with lightStart 4 to 9 and shadowStart 3, points
                // 4 to 6 draw in one call, then 7 and 8 one by one with the shadow program.
                const int32_t s = shadowStart[k] < 0 ? count : shadowStart[k];
                if (s > 0) device->drawArrays(PrimitiveType::Points, first, s);
                // Casters are not drawn at all when the shadow program is missing.
                if (s < count && programs_[SpotShadowProgram]) {
                    // Cleared before rebinding; bindLightProgram then sets the shadow program's
                    // own vertex array.
                    device->setVertexArrayObject(nullptr);
                    bindLightProgram(device, SpotShadowProgram);
                    for (int32_t i = s; i < count; ++i) {
                        Light* light = lights_[first + i].get();
                        // A disabled shadow caster would otherwise light through its own map.
                        if (!light->enabled) continue;
                        // Each caster gets its own map and the shadowMatrix written by
                        // renderSpotShadow, which takes camera view space to map coordinates.
                        bindDeclaredSampler(device, "shadowmap", light->shadowMap.get());
                        device->setMatrix(StandardMatrix::ShadowMatrix, light->shadowMatrix);
                        device->drawArrays(PrimitiveType::Points, first + i, 1);
                    }
                }
                break;
            }
            case Light::Cube:
                // Each cube light needs its own cubemap and matrix, so cube lights draw one point
                // per call.
                for (int32_t i = 0; i < count; ++i) {
                    CubeLight* light = static_cast<CubeLight*>(lights_[first + i].get());
                    if (device->samplerBindingEnabled)
                        bindDeclaredSampler(device, "cubemap", light->texture.get());
                    // The inverse of view * world takes view-space positions into the light's
                    // local space.
                    device->setMatrix(StandardMatrix::TextureMatrix,
                                      (view * light->transform.world).inverse());
                    device->drawArrays(PrimitiveType::Points, first + i, 1);
                }
                break;
            case Light::Projective: {
                // Same split as spot lights, but plain projective lights also draw one by one
                // because each has its own projected texture and projector matrix.
                const int32_t s = shadowStart[k] < 0 ? count : shadowStart[k];
                for (int32_t i = 0; i < s; ++i) {
                    ProjectiveLight* light = static_cast<ProjectiveLight*>(lights_[first + i].get());
                    bindDeclaredSampler(device, "proj_tex", light->texture.get());
                    device->setMatrix(StandardMatrix::TextureMatrix, light->projectorMatrix);
                    device->drawArrays(PrimitiveType::Points, first + i, 1);
                }
                if (s < count && programs_[ProjectiveShadowProgram]) {
                    device->setVertexArrayObject(nullptr);
                    bindLightProgram(device, ProjectiveShadowProgram);
                    for (int32_t i = s; i < count; ++i) {
                        ProjectiveLight* light = static_cast<ProjectiveLight*>(lights_[first + i].get());
                        if (device->samplerBindingEnabled) {
                            bindDeclaredSampler(device, "proj_tex", light->texture.get());
                            bindDeclaredSampler(device, "shadowmap", light->shadowMap.get());
                        }
                        device->setMatrix(StandardMatrix::TextureMatrix, light->projectorMatrix);
                        device->setMatrix(StandardMatrix::ShadowMatrix, light->shadowMatrix);
                        device->drawArrays(PrimitiveType::Points, first + i, 1);
                    }
                }
                break;
            }
            default:
                // Remaining kinds, casters included, draw their whole run in one call with the
                // base program.
                device->drawArrays(PrimitiveType::Points, first, count);
                break;
        }
        device->setVertexArrayObject(nullptr);
    }

    // The particles read the scene depth as a texture, which must not be
    // attached while they draw; nor while whatever afterLighting draws does.
    if (tested) {
        device->setFramebuffer(lightAccumulation_.get());
        device->setDepthStencilState(noDepth);
    }
    // Drawn after every light pass, additive onto the finished lighting, and only for point and
    // cube lights.
    if (lightParticles && programs_[ParticleProgram]) {
        bindLightProgram(device, ParticleProgram);
        if (Program* program = programs_[ParticleProgram].get(); device->currentProgram() == program)
            program->setUniform1f("radiusScale", radiusScale);
        // The two runs are drawn as separate ranges, and an empty one is skipped.
        const int32_t points = lightStart[Light::Point + 1] - lightStart[Light::Point];
        const int32_t cubes = lightStart[Light::Cube + 1] - lightStart[Light::Cube];
        if (points > 0) device->drawArrays(PrimitiveType::Points, lightStart[Light::Point], points);
        if (cubes > 0) device->drawArrays(PrimitiveType::Points, lightStart[Light::Cube], cubes);
        device->setVertexArrayObject(nullptr);
    }
}

float DeferredScene::shadowHalfAngle(float cosCone, float widenDegrees) {
    // Clamped into acos's domain; cosCone 0.5 gives 60 degrees, and with widen 5 the half-angle is
    // 32.5.
    const float c = std::max(-1.0f, std::min(1.0f, cosCone));
    return (std::acos(c) * 57.29578f + widenDegrees) * 0.5f;
}

Mat4 DeferredScene::shadowProjection(float cosCone, float range, float aspect, float widenDegrees) {
    const float n = 0.1f;
    // The far plane reaches 5 past the light's range; range 20 gives far 25.
    const float f = range + 5.0f;
    const float h = shadowHalfAngle(cosCone, widenDegrees);
    // t is the near plane's half-height for half-angle h, and r widens it by the target's aspect.
    const float t = n * std::tan(h * static_cast<float>(DEGREE));
    const float r = t * aspect;
    Mat4 p;
    p.m[0] = n / r;
    p.m[5] = n / t;
    // Elements 10, 11 and 14 map eye depth n to f onto -1 to 1; with n 0.1 and f 25, m[10] is
    // about -1.008 and m[11] about -0.201.
    p.m[10] = -(f + n) / (f - n);
    p.m[11] = -2.0f * f * n / (f - n);
    p.m[14] = -1.0f;
    p.m[15] = 0.0f;
    return p;
}

Mat4 DeferredScene::shadowLightView(const Light& light) {
    const Vec3& rotation = light.transform.rotation;
    Mat4 placement = Transform::rotationMatrix(Vec3(3.1415927f + rotation.x, -rotation.y, -rotation.z));
    // Elements 3, 7 and 11 take the transform's position as translation before the whole placement
    // is inverted.
    placement.m[3] = light.transform.position.x;
    placement.m[7] = light.transform.position.y;
    placement.m[11] = light.transform.position.z;
    return placement.inverse();
}

void DeferredScene::renderSpotShadow(Device* device, Framebuffer* framebuffer, Light* light) {
    if (!light || light->type() != NodeType::SpotLight) return;
    const SpotLight* spot = static_cast<SpotLight*>(light);
    renderConeShadow(device, framebuffer, light, spot->cosCone, spot->range, 5.0f);
}

void DeferredScene::renderProjectiveShadow(Device* device, Framebuffer* framebuffer, Light* light) {
    if (!light || light->type() != NodeType::ProjectiveLight) return;
    const ProjectiveLight* projective = static_cast<ProjectiveLight*>(light);
    renderConeShadow(device, framebuffer, light, projective->cosCone, projective->range, 10.0f);
}

void DeferredScene::renderConeShadow(Device* device, Framebuffer* framebuffer, Light* light, float cosCone,
                                     float range, float widenDegrees) {
    // camera is required because the shadow matrix starts from the camera's world transform.
    if (!device || !framebuffer || !scene_ || !stateSet_ || !camera) return;
    PassProfiler::Scope scope(PassProfiler::ShadowMaps);
    device->setFramebuffer(framebuffer);
    device->clearColorBuffer(0, 0.0f, 0.0f, 0.0f, 0.0f);
    device->clearDepthStencilBuffer(1.0f, 0);

    // The height is clamped to 1; a square map gives aspect 1.
    const float aspect =
        static_cast<float>(framebuffer->width()) / static_cast<float>(std::max(1, framebuffer->height()));
    const Mat4 projection = shadowProjection(cosCone, range, aspect, widenDegrees);
    device->storeMatrix(StandardMatrix::ProjectionMatrix, projection);
    const Mat4 lightView = shadowLightView(*light);
    Mat4 bias;
    // Scales and offsets by 0.5, mapping the clip range -1 to 1 onto the texture range 0 to 1.
    bias.m[0] = bias.m[5] = bias.m[10] = 0.5f;
    bias.m[3] = bias.m[7] = bias.m[11] = 0.5f;
    // Read right to left: camera view space to world, to light view, to light clip, to map
    // coordinates; written before the program lookup, so it is set even when the pass returns
    // early.
    light->shadowMatrix = bias * projection * lightView * camera->transform.world;

    // Spot and projective shadows share this program.
    Ref<Program> pass = programRegistry().get("shadows/spotlight");
    if (!pass) {
        // Drawing the casters without a program would only raise GL errors;
        // the cleared map leaves everything lit.
        Logger::instance().writeLine(
            "DeferredScene::renderSpotShadow() unable to find shader: shadows/spotlight");
        return;
    }
    stateSet_->setDevice(device);
    stateSet_->reset();
    stateSet_->pushProgram(pass.get());
    stateSet_->setPassProgram(pass.get());
    // Front faces are culled and a polygon offset of factor 2 and units 2 pushes the stored depths
    // back.
    RasterizerState offset;
    offset.cullFace = CullFace::Front;
    offset.polygonOffset = true;
    offset.polygonOffsetMode = PolygonOffsetMode::Fill;
    offset.polygonOffsetFactor = 2.0f;
    offset.polygonOffsetUnits = 2.0f;
    stateSet_->pushBlendState(BlendState());
    stateSet_->pushRasterizerState(offset);

    // With program and sampler binding off and the override on, materials cannot replace the pass
    // program, and mask 2 limits the draw to nodes with that bit.
    device->programBindingEnabled = false;
    device->samplerBindingEnabled = false;
    stateSet_->setOverride(true);
    scene_->render(lightView, stateSet_.get(), 2);
    // The binding flags are turned back on and every push is popped, so the device and state set
    // leave this pass as they entered the override.
    stateSet_->setOverride(false);
    device->programBindingEnabled = true;
    device->samplerBindingEnabled = true;
    stateSet_->popProgram();
    stateSet_->popBlendState();
    stateSet_->popRasterizerState();
    stateSet_->setPassProgram(nullptr);
}

// Bounds-checked against the table's current size, so any index before initiate yields null.
Program* DeferredScene::program(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(programs_.size()) ? programs_[index].get() : nullptr;
}

SamplerSet* DeferredScene::samplerSet(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(samplers_.size()) ? samplers_[index].get() : nullptr;
}

VertexArrayObject* DeferredScene::vertexArray(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(vertexArrays_.size()) ? vertexArrays_[index].get()
                                                                            : nullptr;
}

}  // namespace ember
