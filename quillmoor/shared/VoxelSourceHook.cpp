/*
 * Collects each loaded object-layer node into the part's voxel sources and disables it.
 */
#include "shared/VoxelSourceHook.h"

#include "scene/Node.h"

namespace qm {

void VoxelSourceHook::process(ember::Ref<ember::Node> node, const ember::SceneItem& item) {
    if (!node || !sources_ || item.kind != ember::SceneItem::ObjectLayer) return;
    sources_->push_back(node);
    node->enabled = false;
}

}  // namespace qm
