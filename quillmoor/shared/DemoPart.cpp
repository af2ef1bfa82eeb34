/*
 * Holds the set-up steps the parts share. Parameter load and save both go through the composite
 * BlitEngine, so createComposite has to run before either of them. The lookup helpers query the
 * registries and log under the part's name. selectCamera turns the part envelope's value at a beat
 * into an index into cameras.
 */
#include "shared/DemoPart.h"

#include <cmath>

#include "LightwaveSceneLoader.h"
#include "Schedule.h"
#include "core/Logger.h"
#include "core/OutOfMemory.h"
#include "loaders/Mesh.h"
#include "loaders/gzstream.h"
#include "post/BlitEngine.h"
#include "rend/Framebuffer.h"
#include "rend/Program.h"
#include "rend/Registry.h"
#include "scene/Camera.h"
#include "scene/Envelope.h"

namespace qm {

using namespace ember;

DemoPart::DemoPart(const char* name) : name_(name) {}

DemoPart::~DemoPart() = default;

// A part that loads its parameters before createComposite fails here, because the layout carries
// the BlitEngine's own block.
bool DemoPart::load(std::istream& in) {
    BlitEngine* blit = composite();
    if (!blit) {
        Logger::instance().writeFormatted("%s::load() no composite engine", name_);
        return false;
    }
    return parameters_.load(in, *blit);
}

bool DemoPart::save(std::ostream& out) {
    BlitEngine* blit = composite();
    if (!blit) {
        Logger::instance().writeFormatted("%s::save() no composite engine", name_);
        return false;
    }
    return parameters_.save(out, *blit);
}

// Example with count 3: 1.7 floors to 1 and selects camera 1; -0.5 floors to -1, fails f > 0 and
// gives 0; 5.2 reaches count - 1 = 2 and is clamped to 2.
int32_t DemoPart::cameraIndex(float value, size_t count) {
    // This return comes before count - 1, which would wrap around the unsigned size when count is
    // 0.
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

bool DemoPart::createComposite() {
    Ref<Framebuffer> backbuffer = framebufferRegistry().get("backbuffer");
    if (!backbuffer) {
        Logger::instance().writeFormatted("%s::buildScene() unable to find framebuffer: backbuffer", name_);
        return false;
    }
    Ref<BlitEngine> blit(new BlitEngine());
    // A failed initiation returns false before setComposite, so the part's composite stays as it
    // was.
    if (!blit->initiate("qm_gradient", backbuffer->width(), backbuffer->height())) return false;
    setComposite(blit.get());
    return true;
}

bool DemoPart::loadParameters(const std::string& fileName) {
    // The lambda runs under guardAllocations with false as the fallback result.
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
    // Camera 0 becomes active even when the scene has several; switching is left to selectCamera.
    activateCamera(cameras[0].get());
    return true;
}

void DemoPart::activateCamera(Camera* cam) {
    camera = cam;
    // The update at time 0 runs before the copy, so previousView holds the camera's view at time
    // 0.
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
    // A mesh that is found but has no bins is reported and returned as null, like a missing one.
    if (!mesh || mesh->bins().empty()) {
        Logger::instance().writeFormatted("%s::buildScene() unable to find mesh: %s", name_, meshName);
        return {};
    }
    return mesh;
}

bool DemoPart::setupVoxelScape(VoxelScapeFields& voxels, const char* meshName) const {
    Ref<Program> program = requireProgram("marrow/voxelscape");
    Ref<Mesh> mesh = requireMesh(meshName);
    // Both lookups run before the check, so each missing item logs its own line; voxels.setup runs
    // only when both succeeded.
    return program && mesh && voxels.setup(program.get(), mesh.get());
}

}  // namespace qm
