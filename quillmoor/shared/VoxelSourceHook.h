#pragma once
#include <vector>

#include "LightwaveSceneLoader.h"

namespace qm {

// The scene loader's hook of a part whose objects can turn into voxel cubes:
// every object layer the loader builds is appended to the part's voxel
// sources and hidden, so the part's first render decides between the meshes
// and their cubes. Nulls, lights and every other node are left alone.
class VoxelSourceHook : public ember::LightwaveSceneLoader::NodeOp {
public:
    // sources: the part's voxel sources (borrowed; must outlive the loading).
    explicit VoxelSourceHook(std::vector<ember::Ref<ember::Node>>* sources) : sources_(sources) {}

    // Object layers: appended to the sources and disabled.
    void process(ember::Ref<ember::Node> node, const ember::SceneItem& item) override;

private:
    std::vector<ember::Ref<ember::Node>>* sources_;
};

}  // namespace qm
