/*
 * Appends to targets each node of a light item of type 5. Other items, a null node or a null list
 * are ignored.
 */
#include "parts/PinHeadLightNodeOp.h"

#include "scene/Node.h"

namespace qm {

void PinHeadLightNodeOp::process(ember::Ref<ember::Node> node, const ember::SceneItem& item) {
    if (!node || !targets || item.kind != ember::SceneItem::LightItem || item.lightType != 5) return;
    targets->push_back(node);
}

}  // namespace qm
