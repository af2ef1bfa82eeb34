#pragma once
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "core/Math.h"
#include "core/Object.h"
#include "lighting/DeferredScene.h"
#include "shared/LitFrame.h"
#include "shared/PartParameters.h"
#include "shared/VoxelScapeFields.h"
#include "shared/VoxelSourceHook.h"

namespace ember {
class Camera;
class Envelope;
class Framebuffer;
class Group;
class Light;
class LightwaveSceneLoader;
class Material;
class Mesh;
class Program;
}  // namespace ember

namespace qm {

class DustPass;
class Random;

// How a part scatters its dust: motes drawn from Random(seed), each placed by
// place (which takes what it needs from the generator, in its own order),
// then given a random drift direction; particleTexture is the mote's image
// and noiseTexture the flicker the program reads.
struct DustRecipe {
    uint32_t seed = 0;
    int32_t count = 0;
    ember::Vec3 (*place)(Random& random, int32_t index, int32_t count) = nullptr;
    const char* particleTexture = "pointlight";
    const char* noiseTexture = "saltogpepper";
};

// What every part of the demo does the same way, written once, so that a
// part's own file holds only what it shows:
// - its composite (a BlitEngine over "qm_gradient" at the back buffer's size)
//   and its parameter file (the layout the part declares in its
//   constructor, read from "data/" through the compressed stream);
// - its cameras: those of its LightWave scene (read at the song's tempo) or
//   the fixed camera looking down, and the one its camera envelope picks
//   each frame;
// - for parts that show meshes as voxel cubes, the voxel scape with its
//   switch and size envelopes, the scene loader's hook that makes object
//   layers voxel sources, the cube material and the per-frame voxel pass;
// - its dust; the shadow maps it refreshes every frame;
// - the clear colour (transparent black: the composite reads the alpha);
// - the lookups that fail the set-up with a line naming what is missing.
//
// The frame: update selects the camera, runs the scene, and points the
// voxel pass at the camera; render runs the voxel pass, refreshes the
// shadow maps and runs the deferred render, whose light pass ends in the
// dust and then afterLighting(const LitFrame&), the part's own drawing into
// the lit image.
class DemoPart : public ember::DeferredScene {
public:
    ~DemoPart() override;

    // The composite's "BLIT" block, the depth-of-field blur forced to two
    // passes, then the items of parameters() in order. False (logged) without
    // a composite, or when the block or an envelope fails to read. The
    // composite's settings as read are kept: what a part changes of its
    // composite frame by frame never reaches save.
    bool load(std::istream& in) override;
    // The same layout, the composite's block as the last load read it (as the
    // composite holds it when nothing was loaded). False (logged) without a
    // composite, or when a write fails.
    bool save(std::ostream& out) override;

    // The camera the camera envelope picks, the scene's update, then (for a
    // part with voxel items) the voxel pass's camera and the size its envelope gives
    // (a size of 0 or below keeps the previous one).
    void update(float beat, float dt) override;
    // For a part with voxel items, the voxel pass: above 0.5 the switch
    // shows the sources as cubes, otherwise as meshes. Then the shadow maps added
    // with addShadowMap, then the deferred render.
    void render(ember::Device* device, float beat, float dt) override;
    // Releases the voxel scape, the dust and the shadow maps, then the base's.
    void terminate() override;
    // The renderer's hook after the light passes: the dust (when the part has
    // one), then afterLighting with the frame's values. Parts draw in the
    // overload below.
    void afterLighting(ember::Device* device, const ember::Mat4& view, float beat) override;

    // The items of the part's parameter file in file order, by name.
    const PartParameters& parameters() const { return parameters_; }
    const char* name() const { return name_; }

    // The camera index a camera-envelope value selects: floored and clamped to
    // 0 ... count - 1; NaN (a damaged key) and an empty list select 0.
    static int32_t cameraIndex(float value, size_t count);

    // What tests and tools look at.
    const VoxelScapeFields& voxels() const { return voxels_; }
    ember::Envelope* voxelSwitch() const { return voxelSwitch_.get(); }
    ember::Envelope* voxelSizeEnvelope() const { return voxelSizeEnvelope_.get(); }
    // Whether the frame at beat shows the voxel sources as cubes.
    bool showsVoxels(float beat) const;
    DustPass* dust() const { return dust_.get(); }

protected:
    // name: the part's class name, which its set-up log lines start with.
    explicit DemoPart(const char* name);

    // The part's own drawing into the lit image, after the dust, with the
    // light accumulation bound in additive blending without depth test.
    // Empty here.
    virtual void afterLighting(const LitFrame& frame);

    // Appends the voxel switch ("voxelSwitch") and size ("voxelSizeEnvelope")
    // envelopes to the parameter file's layout at this point.
    void declareVoxelItems();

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
    // The camera of the parts without a scene file: 45 degrees, near 0.25,
    // far 512, eight units above the origin looking straight down, a child
    // of root, active and the only one.
    void createFixedCamera(ember::Group* root);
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
    // lookups above, then the scape. False (logged) when either is missing or
    // the set-up fails.
    bool setupVoxelScape(const char* meshName);
    // The scene loader's hook that makes every object layer it builds a
    // voxel source (hidden until the first render decides).
    VoxelSourceHook voxelSourceHook() { return VoxelSourceHook(&voxels_.voxelSources); }
    // The material of the cubes (mesh "cubes" drawn with "marrow/vs_draw",
    // the scape's points as instances) with diffuse as its colour map; mask
    // goes to the cube model. Null (logged) when the mesh or program is
    // missing or the cubes cannot be made.
    ember::Ref<ember::Material> createCubeMaterial(const char* diffuse, int32_t mask);
    // The voxel fields themselves, for a part (or a test) that adjusts them.
    VoxelScapeFields& voxelFields() { return voxels_; }

    // The part's dust after recipe, drawn first thing after the light passes
    // with "marrow/dust"; the mote size is 20 (0.1 world units). Kept only
    // when everything succeeds. False (logged) when the program is missing
    // or a buffer or the pass cannot be made.
    bool createDust(const DustRecipe& recipe);

    // A shadow map render refreshes before every frame: light (spot or
    // projective) into framebuffer, after the voxel pass so it sees this
    // frame's cubes.
    void addShadowMap(ember::Light* light, ember::Framebuffer* framebuffer);

    PartParameters parameters_;

private:
    struct ShadowMap {
        ember::Ref<ember::Light> light;
        ember::Ref<ember::Framebuffer> framebuffer;
    };

    const char* name_;
    // The composite's "BLIT" block as the last load read it; empty before.
    std::string loadedComposite_;
    VoxelScapeFields voxels_;
    ember::Ref<ember::Envelope> voxelSwitch_;
    ember::Ref<ember::Envelope> voxelSizeEnvelope_;
    ember::Ref<DustPass> dust_;
    std::vector<ShadowMap> shadowMaps_;
    bool hasVoxels_ = false;
};

}  // namespace qm
