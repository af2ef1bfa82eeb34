#include "shared/DemoPart.h"

#include <cmath>
#include <sstream>

#include "LightwaveSceneLoader.h"
#include "Schedule.h"
#include "core/Logger.h"
#include "core/OutOfMemory.h"
#include "core/PassProfiler.h"
#include "generators/Random.h"
#include "loaders/Mesh.h"
#include "loaders/gzstream.h"
#include "post/BlitEngine.h"
#include "rend/Framebuffer.h"
#include "rend/Program.h"
#include "rend/Registry.h"
#include "scene/Camera.h"
#include "scene/Envelope.h"
#include "scene/Group.h"
#include "scene/Light.h"
#include "scene/Material.h"
#include "scene/Transform.h"
#include "shared/DustPass.h"
#include "shared/ParticleSystem.h"

namespace qm {

using namespace ember;

namespace {

// Every mote is drawn at this size (0.1 world units).
constexpr float kMoteSize = 20.0f;

}  // namespace

DemoPart::DemoPart(const char* name) : name_(name) {
    // Transparent black: the composite reads the lit image's alpha.
    clearColor[0] = clearColor[1] = clearColor[2] = clearColor[3] = 0.0f;
}

DemoPart::~DemoPart() = default;

bool DemoPart::load(std::istream& in) {
    BlitEngine* blit = composite();
    if (!blit) {
        Logger::instance().writeFormatted("%s::load() no composite engine", name_);
        return false;
    }
    if (!parameters_.load(in, *blit)) return false;
    // Right after the read the composite holds exactly the file's settings.
    return guardAllocations("DemoPart::load", false, [&]() -> bool {
        std::ostringstream block;
        loadedComposite_ = blit->write(block) ? block.str() : std::string();
        return true;
    });
}

bool DemoPart::save(std::ostream& out) {
    BlitEngine* blit = composite();
    if (!blit) {
        Logger::instance().writeFormatted("%s::save() no composite engine", name_);
        return false;
    }
    if (loadedComposite_.empty()) return parameters_.save(out, *blit);
    out.write(loadedComposite_.data(), static_cast<std::streamsize>(loadedComposite_.size()));
    return out.good() && parameters_.saveItems(out);
}

int32_t DemoPart::cameraIndex(float value, size_t count) {
    if (count == 0) return 0;
    const float f = std::floor(value);
    // Compared as floats first: a value far out of range must not overflow
    // the cast, and NaN fails every comparison, so it picks the first camera.
    if (!(f > 0.0f)) return 0;
    if (f >= float(count - 1)) return int32_t(count - 1);
    return int32_t(f);
}

void DemoPart::selectCamera(float beat) {
    if (partEnvelope && !cameras.empty())
        camera = cameras[static_cast<size_t>(cameraIndex(partEnvelope->evaluate(beat), cameras.size()))];
}

void DemoPart::update(float beat, float dt) {
    selectCamera(beat);
    DeferredScene::update(beat, dt);
    if (!hasVoxels_) return;
    if (camera && camera->type() == NodeType::Camera)
        voxels_.followCamera(*static_cast<Camera*>(camera.get()));
    if (voxelSizeEnvelope_) voxels_.setVoxelSize(voxelSizeEnvelope_->evaluate(beat));
}

bool DemoPart::showsVoxels(float beat) const {
    // Exactly 0.5 keeps the meshes.
    return voxelSwitch_ && voxelSwitch_->evaluate(beat) > 0.5f;
}

void DemoPart::render(Device* device, float beat, float dt) {
    if (hasVoxels_) {
        PassProfiler::Scope scope(PassProfiler::VoxelPass);
        voxels_.show(showsVoxels(beat), device, beat);
    }
    for (const ShadowMap& map : shadowMaps_) {
        Light* light = map.light.get();
        if (light->type() == NodeType::SpotLight)
            renderSpotShadow(device, map.framebuffer.get(), light);
        else if (light->type() == NodeType::ProjectiveLight)
            renderProjectiveShadow(device, map.framebuffer.get(), light);
    }
    DeferredScene::render(device, beat, dt);
}

void DemoPart::terminate() {
    // The GL objects go while the context is still there.
    voxels_.release();
    dust_ = nullptr;
    shadowMaps_.clear();
    DeferredScene::terminate();
}

void DemoPart::afterLighting(Device* device, const Mat4& view, float beat) {
    if (!device) return;
    const LitFrame frame = LitFrame::of(*this, device, view, beat);
    if (dust_) dust_->render(frame);
    afterLighting(frame);
}

void DemoPart::afterLighting(const LitFrame& /*frame*/) {}

void DemoPart::declareVoxelItems() {
    hasVoxels_ = true;
    parameters_.envelope("voxelSwitch", &voxelSwitch_).envelope("voxelSizeEnvelope", &voxelSizeEnvelope_);
}

bool DemoPart::createComposite() {
    Ref<Framebuffer> backbuffer = framebufferRegistry().get("backbuffer");
    if (!backbuffer) {
        Logger::instance().writeFormatted("%s::buildScene() unable to find framebuffer: backbuffer", name_);
        return false;
    }
    Ref<BlitEngine> blit(new BlitEngine());
    if (!blit->initiate("qm_gradient", backbuffer->width(), backbuffer->height())) return false;
    setComposite(blit.get());
    return true;
}

bool DemoPart::loadParameters(const std::string& fileName) {
    return guardAllocations("DemoPart::loadParameters", false, [&]() -> bool {
        const std::string path = "data/" + fileName;
        gzifstream in(path.c_str());
        if (!in.good()) {
            Logger::instance().writeFormatted("Unable to open parameter file %s", path.c_str());
            return false;
        }
        const bool loaded = load(in);
        in.close();
        return loaded;
    });
}

Ref<LightwaveSceneLoader> DemoPart::openScene(const std::string& fileName) {
    Ref<LightwaveSceneLoader> loader(new LightwaveSceneLoader(Schedule::Tempo));
    if (!loader->open("data/scenes/" + fileName)) return {};
    return loader;
}

bool DemoPart::createSceneCameras(LightwaveSceneLoader& loader, Node* root, float fov, float zNear,
                                  float zFar) {
    loader.createCameras(root, cameras, fov, zNear, zFar);
    if (cameras.empty()) {
        Logger::instance().writeFormatted("%s::buildScene() the scene has no camera", name_);
        return false;
    }
    activateCamera(cameras[0].get());
    return true;
}

void DemoPart::createFixedCamera(Group* root) {
    Ref<Camera> cam(new Camera(45.0f, 0.25f, 512.0f));
    cam->transform.position = Vec3(0.0f, 8.0f, 0.0f);
    // A quarter turn of pitch: the view axis points down the world's -Y.
    cam->transform.rotation = Vec3(0.0f, 3.14159265f * 0.5f, 0.0f);
    cam->transform.flags = Transform::Position | Transform::Rotation | Transform::Animated;
    root->addChild(cam.get());
    cameras.push_back(cam);
    activateCamera(cam.get());
}

void DemoPart::activateCamera(Camera* cam) {
    camera = cam;
    cam->update(0.0f);
    previousView = cam->view;
}

Ref<Program> DemoPart::requireProgram(const char* programName) const {
    Ref<Program> program = programRegistry().get(programName);
    if (!program)
        Logger::instance().writeFormatted("%s::buildScene() unable to find shader: %s", name_, programName);
    return program;
}

Ref<Mesh> DemoPart::requireMesh(const char* meshName) const {
    Ref<Mesh> mesh = meshRegistry().get(meshName);
    if (!mesh || mesh->bins().empty()) {
        Logger::instance().writeFormatted("%s::buildScene() unable to find mesh: %s", name_, meshName);
        return {};
    }
    return mesh;
}

bool DemoPart::setupVoxelScape(const char* meshName) {
    Ref<Program> program = requireProgram("marrow/voxelscape");
    Ref<Mesh> mesh = requireMesh(meshName);
    return program && mesh && voxels_.setup(program.get(), mesh.get());
}

Ref<Material> DemoPart::createCubeMaterial(const char* diffuse, int32_t mask) {
    Ref<Mesh> cubes = requireMesh("cubes");
    Ref<Program> program = requireProgram("marrow/vs_draw");
    if (!cubes || !program) return {};
    return voxels_.createCubeMaterial(cubes.get(), program.get(), diffuse, mask);
}

bool DemoPart::createDust(const DustRecipe& recipe) {
    Ref<Program> program = requireProgram("marrow/dust");
    if (!program || !recipe.place) return false;
    Ref<ParticleSystem> particles(new ParticleSystem());
    if (!particles->create(recipe.count)) return false;
    Random random(recipe.seed);
    for (int32_t i = 0; i < recipe.count; ++i) {
        const Vec3 position = recipe.place(random, i, recipe.count);
        const float x = random.next();
        const float y = random.next();
        const float z = random.next();
        const Vec3 direction = Vec3(x, y, z).normalized();
        Particle& p = (*particles)[i];
        p.position[0] = position.x, p.position[1] = position.y, p.position[2] = position.z;
        p.normal[0] = direction.x, p.normal[1] = direction.y, p.normal[2] = direction.z;
        p.color[0] = p.color[1] = p.color[2] = 0.0f;
        p.tangent[0] = kMoteSize, p.tangent[1] = p.tangent[2] = 0.0f;
    }
    if (!particles->upload()) return false;
    Ref<DustPass> dust(new DustPass());
    if (!dust->create(particles.get(), program.get(), recipe.particleTexture, recipe.noiseTexture))
        return false;
    dust_ = dust;
    return true;
}

void DemoPart::addShadowMap(Light* light, Framebuffer* framebuffer) {
    if (!light || !framebuffer) return;
    shadowMaps_.push_back({light, framebuffer});
}

}  // namespace qm
