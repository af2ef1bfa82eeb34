#pragma once
#include <vector>

#include "LightwaveSceneLoader.h"

namespace qm {

// The PinHead's hook for the room's objects: every object layer the scene
// loader creates is collected as a voxel source and hidden, so the first
// frame decides whether the room shows as meshes or as cubes. Groups and
// other nodes are left alone.
class PinHeadNodeOp : public ember::LightwaveSceneLoader::NodeOp {
public:
    // targets: the part's voxel sources (borrowed; must outlive the loading).
    explicit PinHeadNodeOp(std::vector<ember::Ref<ember::Node>>* targets) : targets(targets) {}

    // Object layers (kind 2): appended to targets and disabled.
    void process(ember::Ref<ember::Node> node, const ember::SceneItem& item) override;

    std::vector<ember::Ref<ember::Node>>* targets;
};

}  // namespace qm
