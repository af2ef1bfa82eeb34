#include "parts/Tunnel.h"

#include <algorithm>
#include <cmath>

#include "LightwaveSceneLoader.h"
#include "core/Logger.h"
#include "core/PassProfiler.h"
#include "generators/ConeSliceGenerator.h"
#include "generators/Random.h"
#include "loaders/Mesh.h"
#include "parts/StreetGlow.h"
#include "parts/StreetSky.h"
#include "parts/TunnelLightNodeOp.h"
#include "parts/TunnelNodeOp.h"
#include "parts/WalkerSubModelImpostor.h"
#include "post/BlitEngine.h"
#include "rend/BufferObject.h"
#include "rend/Device.h"
#include "rend/Framebuffer.h"
#include "rend/Program.h"
#include "rend/Registry.h"
#include "rend/Sampler.h"
#include "rend/TextureBuffer.h"
#include "rend/VertexArrayObject.h"
#include "scene/AmbientLight.h"
#include "scene/Camera.h"
#include "scene/Envelope.h"
#include "scene/Group.h"
#include "scene/Light.h"
#include "scene/Material.h"
#include "scene/MaterialBuilder.h"
#include "scene/Scene.h"
#include "scene/SubModel.h"
#include "scene/VAOModel.h"
#include "shared/AdditiveStates.h"
#include "shared/DustPass.h"
#include "shared/LightCones.h"
#include "shared/MeshSurfaces.h"
#include "shared/ParticleSystem.h"

namespace qm {

using namespace ember;

namespace {

// Items of the scene file: the walkers and the road's reflection layer for
// mesh "walker", then the two groups of buildings and street furniture for
// mesh "road" (item 17 is not an object of either).
constexpr int32_t kWalkerFirst = 0, kWalkerEnd = 17;
constexpr int32_t kHouseFirst = 18, kHouseSplit = 37, kHouseEnd = 142;
// What the shadow maps and the walk draw: the walkers, their cubes and
// everything above them.
constexpr int32_t kShadowMask = 2;
// How bright the lit windows and lamps shine over their lit surfaces.
constexpr float kGlowIntensity = 1.6f;
// The road surface lies this far below the road mesh's own origin.
constexpr float kSurfaceDrop = -2.7079f;
// The water's own albedo over its (pale metal) maps: standing water on
// asphalt at night, nearly black.
const float kWaterTint[4] = {0.11f, 0.12f, 0.13f, 1.0f};
// Everything else drawn with the street's program: its maps as they are.
const float kPlainTint[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Hermite smoothstep of x in [0, 1] (clamped).
float smooth(float x) {
    const float t = std::clamp(x, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

Tunnel::Tunnel() : DemoPart("Tunnel") {
    parameters_.envelope("camera", &partEnvelope);
    declareVoxelItems();
}

Tunnel::~Tunnel() = default;

float Tunnel::endTextFade(float beat) {
    return smooth((beat - EndTextBegin) / EndTextRise);
}

float Tunnel::fadeOut(float beat) {
    return 1.0f - smooth((beat - FadeBegin) / FadeLength);
}

Ref<Scene> Tunnel::buildScene() {
    if (!setupVoxelScape("walker")) return {};

    Ref<LightwaveSceneLoader> loader = openScene("tunnel.lwz");
    if (!loader || !createComposite() || !loadParameters("tunnel.dat")) return {};

    Ref<Program> dot3 = requireProgram("deferred/geometry_dot3");
    Ref<Mesh> walker = requireMesh("walker");
    Ref<Mesh> road = requireMesh("road");
    Ref<Program> street = requireProgram("marrow/street");
    if (!dot3 || !walker || !road || !street) return {};
    if (!createCones()) return {};

    Ref<Group> root(new Group());
    root->mask = -1;
    if (!createSceneCameras(*loader, root.get(), 45.0f, 0.25f, 512.0f)) return {};
    root->insertSibling(new AmbientLight(Vec3(1.0f, 1.0f, 1.0f), 0.25f), false);
    TunnelLightNodeOp lightOp(&shadowLights_, &shadowFramebuffers_);
    loader->createLights(root.get(), &lightOp);
    // Every frame: the walkers move under lights that stay where they are.
    for (size_t i = 0; i < std::min(shadowLights_.size(), shadowFramebuffers_.size()); ++i)
        if (shadowLights_[i]->isLight())
            addShadowMap(static_cast<Light*>(shadowLights_[i].get()), shadowFramebuffers_[i].get());

    MaterialBuilder builder;
    builder.begin(false, false);
    builder.setProgram(dot3.get());
    Ref<Material> material1 = builder.finish();
    material1->mask = kShadowMask;
    root->insertChild(material1.get());

    // The walkers and the mirror layer created among them.
    Ref<VAOModel> walkerModel = MeshSurfaces::meshModel(walker.get(), dot3.get());
    if (!walkerModel) return {};
    walkerModel->mask = kShadowMask;
    material1->addChild(walkerModel.get());
    builder.begin(true, false);
    MeshSurfaces::addMaps(builder, "walker-diff", "walker-spec", "default-dot3");
    Ref<Material> walkerMaterial = builder.finish();
    walkerMaterial->mask = kShadowMask;
    walkerModel->addChild(walkerMaterial.get());
    TunnelNodeOp walkerOp(voxelSourceHook(), &impostorSources_);
    if (!loader->createObjects(walkerMaterial.get(), walker.get(), kWalkerFirst, kWalkerEnd, kShadowMask,
                               &walkerOp))
        return {};

    // The street: buildings and furniture in two materials (both finished
    // from the street's atlas), the water on the road marking the stencil,
    // and what the water mirrors drawn behind it there. All of it is drawn
    // with the street's program, set once above the road's vertex array:
    // switching programs below it would turn that array's attributes off.
    builder.begin(false, false);
    builder.setProgram(street.get());
    Ref<Material> streetMaterial = builder.finish();
    streetMaterial->mask = 0;
    walkerModel->insertSibling(streetMaterial.get(), false);
    Ref<VAOModel> roadModel = MeshSurfaces::meshModel(road.get(), street.get());
    if (!roadModel) return {};
    roadModel->mask = 0;
    streetMaterial->addChild(roadModel.get());

    // A program keeps a uniform's value from one draw to the next, so every
    // material drawn with the street's program sets its tint: the water's
    // would otherwise darken all that is drawn after it, from the next frame on.
    auto beginFinish = [&builder](const char* diffuse, const char* specular, const char* bump,
                                  const float* tint) {
        builder.begin(true, true);
        MeshSurfaces::addMaps(builder, diffuse, specular, bump);
        builder.uniformsBuilder.addVector4f("diffuseTint", tint);
    };
    beginFinish("street-diff", "street-spec", "street-dot3", kPlainTint);
    Ref<Material> houses1 = builder.finish();
    roadModel->addChild(houses1.get());
    if (!loader->createObjects(houses1.get(), road.get(), kHouseFirst, kHouseSplit, 0)) return {};

    beginFinish("street-diff", "street-spec", "street-dot3", kPlainTint);
    Ref<Material> houses2 = builder.finish();
    houses1->insertSibling(houses2.get(), true);
    if (!loader->createObjects(houses2.get(), road.get(), kHouseSplit, kHouseEnd, 0)) return {};

    // Where nothing of the mirror image lies behind it (seen from above, far
    // from the kerbs) the water shows itself: dark, its gleam all specular.
    beginFinish("metal-diff", "metal-spec", "metal-dot3", kWaterTint);
    DepthStencilState surfaceState;
    surfaceState.depthTest = true;
    surfaceState.depthFunc = CompareFunc::Less;
    surfaceState.stencilTest = true;
    surfaceState.stencilRef = 1;
    surfaceState.stencilMask = 0xFF;
    surfaceState.stencilFunc = CompareFunc::Always;
    surfaceState.stencilFail = surfaceState.depthFail = StencilOp::Keep;
    surfaceState.depthPass = StencilOp::Increment;
    builder.setDepthStencil(surfaceState);
    Ref<Material> surface = builder.finish();
    houses2->insertSibling(surface.get(), true);
    Ref<SubModel> surfaceModel(new SubModel(road->bins()[0], 0));
    surfaceModel->transform.flags = Transform::Position;
    surfaceModel->transform.position = Vec3(0.0f, kSurfaceDrop, 0.0f);
    surface->addChild(surfaceModel.get());

    // The mirror image is the street's own ground floors, in their finishes.
    beginFinish("street-diff", "street-spec", "street-dot3", kPlainTint);
    DepthStencilState seeThroughState;
    seeThroughState.depthTest = true;
    seeThroughState.depthFunc = CompareFunc::Greater;
    seeThroughState.stencilTest = true;
    seeThroughState.stencilRef = 0;
    seeThroughState.stencilMask = 0xFF;
    seeThroughState.stencilFunc = CompareFunc::NotEqual;
    seeThroughState.stencilFail = seeThroughState.depthFail = seeThroughState.depthPass = StencilOp::Keep;
    builder.setDepthStencil(seeThroughState);
    Ref<Material> seeThrough = builder.finish();
    surface->insertSibling(seeThrough.get(), true);
    for (const Ref<Node>& source : impostorSources_) {
        Ref<Node> impostor(new WalkerSubModelImpostor(source.get()));
        // The first becomes the first child, every later one goes directly
        // after it (first, last, ..., second).
        if (!seeThrough->firstChild())
            seeThrough->insertChild(impostor.get());
        else
            seeThrough->firstChild()->insertSibling(impostor.get(), false);
    }
    seeThrough_ = seeThrough;

    // The cubes the walkers turn into; they cast shadows with their own program.
    Ref<Material> cubeMaterial = createCubeMaterial("cube2-diff", kShadowMask);
    if (!cubeMaterial) return {};
    cubeMaterial->overrideProgram = cubeMaterial->program;
    cubeMaterial->mask = kShadowMask;
    material1->insertSibling(cubeMaterial.get(), false);

    Ref<Scene> scene(new Scene(root.get()));
    scene->cacheTransforms();

    if (!createDust({DustSeed, DustParticles, placeMote}) || !createEndText() || !createSky() ||
        !createGlow())
        return {};
    return scene;
}

bool Tunnel::createCones() {
    Ref<Program> program = requireProgram("marrow/volslice2");
    if (!program) return false;
    ConeSliceGenerator cone;
    cone.slices = 72;
    cone.segments = 8;
    cone.length = 32.0f;
    cone.angle = 0.52359879f;
    cone.filled = true;
    Ref<LightCones> cones(new LightCones());
    if (!cones->create(cone, program.get(), "circle", "circle", "spotlight_sm_01", true)) return false;
    // The stretches behind the street and the walls add nothing: the scene's
    // depth keeps them from costing anything either.
    if (!cones->useSceneDepth()) return false;
    lightCones_ = cones;
    return true;
}

Vec3 Tunnel::placeMote(Random& random, int32_t index, int32_t count) {
    const float x = static_cast<float>(245 * index) / static_cast<float>(count - 1) - 8.0f + random.next();
    const float y = 10.0f * random.next() + 5.0f;
    const float z = 15.0f * random.next();
    return Vec3(x, y, z);
}

bool Tunnel::createSky() {
    Ref<Program> program = requireProgram("marrow/sky");
    if (!program) return false;
    Ref<StreetSky> sky(new StreetSky());
    if (!sky->create(program.get())) return false;
    sky_ = sky;
    return true;
}

bool Tunnel::createGlow() {
    Ref<Program> program = requireProgram("marrow/glow");
    Ref<Mesh> mesh = requireMesh("street-glow");
    if (!program || !mesh) return false;
    Ref<StreetGlow> glow(new StreetGlow());
    if (!glow->create(mesh.get(), program.get())) return false;
    glow_ = glow;
    return true;
}

bool Tunnel::createEndText() {
    Ref<Program> program = requireProgram("marrow/loading");
    if (!program) return false;
    Ref<VertexArrayObject> array =
        VertexArrayObjectBuilder::buildVertexArrayObject(program.get(), BlitEngine::sharedQuad(), nullptr);
    if (!array) {
        Logger::instance().writeFormatted("%s::buildScene() unable to build the end text's quad", name());
        return false;
    }
    SamplerSetBuilder samplers;
    samplers.setProgram(program.get());
    samplers.addTexture("endtext", "loading");
    endProgram_ = program;
    endVertexArray_ = array;
    endSamplers_ = samplers.samplerSet();
    return true;
}

void Tunnel::terminate() {
    sky_ = nullptr;
    glow_ = nullptr;
    endSamplers_ = nullptr;
    endVertexArray_ = nullptr;
    endProgram_ = nullptr;
    seeThrough_ = nullptr;
    impostorSources_.clear();
    shadowFramebuffers_.clear();
    shadowLights_.clear();
    lightCones_ = nullptr;
    DemoPart::terminate();
}

bool Tunnel::load(std::istream& in) {
    if (!DemoPart::load(in)) return false;
    if (BlitEngine* blit = composite()) exposure_ = blit->gammaParams[1];
    return true;
}

void Tunnel::update(float beat, float dt) {
    if (BlitEngine* blit = composite()) {
        // Gamma alone never reaches black where the tone map has carried a
        // channel to within a hair of white (a lamp's glowing head stays lit
        // after 485); taking the exposure down with it does.
        const float fade = fadeOut(beat);
        blit->gammaParams[0] = fade;
        blit->gammaParams[1] = exposure_ * fade;
    }
    DemoPart::update(beat, dt);
}

void Tunnel::afterLighting(const LitFrame& frame) {
    // The sky first: the beams and the end text are added over it.
    if (sky_) sky_->render(frame);
    if (glow_) glow_->render(frame, kGlowIntensity);
    if (lightCones_ && drawsCones(frame.beat)) lightCones_->render(frame, shadowLights_);
    if (drawsEndText(frame.beat)) drawEndText(frame.device, frame.beat);
}

void Tunnel::drawEndText(Device* device, float beat) {
    if (!endProgram_ || !endVertexArray_) return;
    // Added to the lit picture in the additive states the dust left.
    AdditiveStates::apply(device);
    device->setProgram(endProgram_.get());
    endProgram_->setUniform1f("fade", endTextFade(beat));
    device->setSamplerSet(endSamplers_.get());
    device->setVertexArrayObject(endVertexArray_.get());
    device->drawArrays(PrimitiveType::TriangleStrip, 0, 4);
    device->setVertexArrayObject(nullptr);
}

}  // namespace qm
