/*
 * Appends each object-layer node to targets and disables it. Other items, a null node or a null
 * list change nothing.
 */
#include "parts/PinHeadNodeOp.h"

#include "scene/Node.h"

namespace qm {

void PinHeadNodeOp::process(ember::Ref<ember::Node> node, const ember::SceneItem& item) {
    if (!node || !targets || item.kind != ember::SceneItem::ObjectLayer) return;
    targets->push_back(node);
    node->enabled = false;
}

}  // namespace qm
