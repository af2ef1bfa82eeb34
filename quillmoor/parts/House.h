#pragma once
#include <vector>

#include "LightwaveSceneLoader.h"
#include "core/Math.h"
#include "shared/DemoPart.h"
#include "shared/VoxelScapeFields.h"

namespace ember {
class Envelope;
class Node;
}  // namespace ember

namespace qm {

class DustPass;

// The scene loader's hook of the House: every object layer the loader builds
// is appended to targets and disabled, so the house's furniture starts hidden
// and the part's first render decides between meshes and voxel cubes. Nulls,
// lights and every other node are left alone.
class HouseNodeOp : public ember::LightwaveSceneLoader::NodeOp {
public:
    explicit HouseNodeOp(std::vector<ember::Ref<ember::Node>>* targets) : targets_(targets) {}
    void process(ember::Ref<ember::Node> node, const ember::SceneItem& item) override;

private:
    std::vector<ember::Ref<ember::Node>>* targets_;
};

// The fourth part (beats 288 to 356): an animated house from "house.lwz" lit
// by the deferred renderer, its furniture and moving pieces (scene items 1 to
// 48, layers of mesh "house") switched on the music between the meshes and a
// voxel version of themselves, the rooms' shell (the mesh's first two parts)
// always drawn, and 8,192 dust motes drifting over the lit image. Five
// envelopes of "house.dat" drive the camera, the switch, the voxel size and
// two values of the composite (the distortion's noise scale and the gamma).
class House : public DemoPart {
public:
    static constexpr int32_t DustParticles = 8192;
    // The scene items the hook collects: first and end of the object range.
    static constexpr int32_t FirstItem = 1;
    static constexpr int32_t EndItem = 49;

    House();
    ~House() override;

    // The voxel set-up (program "marrow/voxelscape", mesh "house"), the scene
    // file, the composite, "data/house.dat", the scene graph and the dust.
    // Null (logged) when the voxel set-up, the scene file, the composite, the
    // parameter file, a program or a mesh fails.
    ember::Ref<ember::Scene> buildScene() override;
    // Releases the voxel fields and the dust, then the base's.
    void terminate() override;
    // Camera from the camera envelope, the scene's update, then the voxel
    // pass's camera and the voxel size at beat.
    void update(float beat, float dt) override;
    // Meshes or voxel cubes by the switch (above 0.5: cubes), the light
    // accumulation cleared to transparent black, the composite's distortion
    // noise scale and gamma from their envelopes, then the deferred render.
    void render(ember::Device* device, float beat, float dt) override;
    // The dust over the lit image.
    void afterLighting(ember::Device* device, const ember::Mat4& view, float beat) override;

    const VoxelScapeFields& voxels() const { return voxels_; }
    VoxelScapeFields& voxels() { return voxels_; }
    ember::Envelope* voxelSwitch() const { return voxelSwitch_.get(); }
    ember::Envelope* voxelSizeEnvelope() const { return voxelSizeEnvelope_.get(); }
    ember::Envelope* distortEnvelope() const { return distortEnvelope_.get(); }
    ember::Envelope* gammaEnvelope() const { return gammaEnvelope_.get(); }
    DustPass* dust() const { return dust_.get(); }

private:
    bool createDust();

    VoxelScapeFields voxels_;
    ember::Ref<ember::Envelope> voxelSwitch_;
    ember::Ref<ember::Envelope> voxelSizeEnvelope_;
    ember::Ref<DustPass> dust_;
    ember::Ref<ember::Envelope> distortEnvelope_;
    ember::Ref<ember::Envelope> gammaEnvelope_;
};

}  // namespace qm
