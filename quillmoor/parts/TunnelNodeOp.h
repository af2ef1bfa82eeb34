#pragma once
#include <vector>

#include "LightwaveSceneLoader.h"
#include "core/Object.h"
#include "shared/VoxelSourceHook.h"

namespace qm {

// The scene-loader hook of Tunnel's walker objects: every object layer is
// hidden as it is created (the part's render decides each frame between the
// walkers and their voxel cubes) and collected, either as a voxel source or,
// for the road's reflection layer ("road_orig.lwo" on layer 4), as a node the
// road redraws through its impostors. Other items are left alone.
class TunnelNodeOp : public ember::LightwaveSceneLoader::NodeOp {
public:
    // The item name and layer that mark the layer the road redraws.
    static constexpr const char* ImpostorObject = "road_orig.lwo";
    static constexpr int ImpostorLayer = 4;

    // voxelSources takes every other object layer; impostorTargets is
    // borrowed and must outlive the hook.
    TunnelNodeOp(VoxelSourceHook voxelSources, std::vector<ember::Ref<ember::Node>>* impostorTargets);

    void process(ember::Ref<ember::Node> node, const ember::SceneItem& item) override;

private:
    VoxelSourceHook voxelSources_;
    std::vector<ember::Ref<ember::Node>>* impostorTargets_;
};

}  // namespace qm
