#pragma once
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "core/Object.h"
#include "lighting/DeferredScene.h"
#include "shared/PartParameters.h"
#include "shared/VoxelScapeFields.h"

namespace ember {
class LightwaveSceneLoader;
class Mesh;
class Program;
}  // namespace ember

namespace qm {

// What every part of the demo does the same way, written once: its composite
// (a BlitEngine over "qm_gradient" at the back buffer's size), its parameter
// file (the layout each part declares in its constructor, read from "data/"
// through the compressed stream), the camera its camera envelope picks each
// frame, its LightWave scene (read at the song's 140 BPM) and the first
// camera of that scene, and the lookups that fail the set-up with a line
// naming what is missing.
//
// A part derives from DemoPart, declares its file's items on parameters_ in
// its constructor, and in buildScene calls the set-up steps it needs in its
// own order; update starts with selectCamera.
class DemoPart : public ember::DeferredScene {
public:
    ~DemoPart() override;

    // The composite's "BLIT" block, the depth-of-field blur forced to two
    // passes, then the items of parameters() in order. False (logged) without
    // a composite, or when the block or an envelope fails to read.
    bool load(std::istream& in) override;
    // The same layout. False (logged) without a composite, or when a write fails.
    bool save(std::ostream& out) override;

    // The items of the part's parameter file in file order, by name.
    const PartParameters& parameters() const { return parameters_; }
    const char* name() const { return name_; }

    // The camera index a camera-envelope value selects: floored and clamped to
    // 0 ... count - 1; NaN (a damaged key) and an empty list select 0.
    static int32_t cameraIndex(float value, size_t count);

protected:
    // name: the part's class name, which its set-up log lines start with.
    explicit DemoPart(const char* name);

    // Looks up "backbuffer", creates a BlitEngine and initiates it with
    // "qm_gradient" at the back buffer's size; it becomes the part's
    // composite. False (logged) when the framebuffer is missing or the
    // initiation fails.
    bool createComposite();
    // Opens "data/" + fileName through the compressed-stream reader (plain or
    // gzip) and loads it. False with one log line when the file does not open;
    // false when load fails.
    bool loadParameters(const std::string& fileName);
    // Reads "data/scenes/" + fileName at the song's tempo. Null when the file
    // cannot be read (the loader logs why).
    ember::Ref<ember::LightwaveSceneLoader> openScene(const std::string& fileName);
    // The scene file's cameras under root with the part's lens, camera 0
    // active, updated once at time 0, its view the previous view. False
    // (logged) when the file has no camera.
    bool createSceneCameras(ember::LightwaveSceneLoader& loader, ember::Node* root, float fov, float zNear,
                            float zFar);
    // Makes cam the active camera at time 0 with its view as the previous view.
    void activateCamera(ember::Camera* cam);
    // The camera the part's camera envelope picks at beat; nothing without an
    // envelope or cameras.
    void selectCamera(float beat);

    // Registry lookups that fail the set-up: null with the line
    // "<Part>::buildScene() unable to find shader: <name>" (or mesh: a mesh
    // with no bins counts as missing).
    ember::Ref<ember::Program> requireProgram(const char* programName) const;
    ember::Ref<ember::Mesh> requireMesh(const char* meshName) const;

    // The voxel set-up of a part that shows meshes as cubes, first of all in
    // buildScene: program "marrow/voxelscape" and mesh meshName through the
    // lookups above, then voxels.setup. False (logged) when either is
    // missing or the set-up fails.
    bool setupVoxelScape(VoxelScapeFields& voxels, const char* meshName) const;

    PartParameters parameters_;

private:
    const char* name_;
};

}  // namespace qm
