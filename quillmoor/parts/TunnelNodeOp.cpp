#include "parts/TunnelNodeOp.h"

#include "scene/Node.h"

namespace qm {

using namespace ember;

TunnelNodeOp::TunnelNodeOp(std::vector<Ref<Node>>* targets, std::vector<Ref<Node>>* impostorTargets)
    : targets_(targets), impostorTargets_(impostorTargets) {}

void TunnelNodeOp::process(Ref<Node> node, const SceneItem& item) {
    if (!node || item.kind != SceneItem::ObjectLayer) return;
    const bool impostor = item.name == ImpostorObject && item.layer == ImpostorLayer;
    std::vector<Ref<Node>>* list = impostor ? impostorTargets_ : targets_;
    if (list) list->push_back(node);
    node->enabled = false;
}

}  // namespace qm
