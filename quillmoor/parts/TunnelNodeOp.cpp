/*
 * Routes each object layer the loader creates: the one reflection layer goes to the borrowed
 * impostor list and is disabled, and every other layer goes to the voxel hook.
 */
#include "parts/TunnelNodeOp.h"

#include "scene/Node.h"

namespace qm {

using namespace ember;

TunnelNodeOp::TunnelNodeOp(VoxelSourceHook voxelSources, std::vector<Ref<Node>>* impostorTargets)
    : voxelSources_(voxelSources), impostorTargets_(impostorTargets) {}

void TunnelNodeOp::process(Ref<Node> node, const SceneItem& item) {
    if (!node || item.kind != SceneItem::ObjectLayer) return;
    // Both the name and the layer must match; the same object on another layer goes to the voxel
    // hook.
    if (item.name != ImpostorObject || item.layer != ImpostorLayer) {
        voxelSources_.process(node, item);
        return;
    }
    if (impostorTargets_) impostorTargets_->push_back(node);
    node->enabled = false;
}

}  // namespace qm
