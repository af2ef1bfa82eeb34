/*
 * Sets a node's enabled flag from one dissolve envelope on each update.
 */
#include "scene/ObjectDissolveController.h"

#include "scene/Node.h"

namespace ember {

ObjectDissolveController::ObjectDissolveController(Envelope* dissolve) : EnvelopeController({dissolve}) {}

void ObjectDissolveController::update(Node& node, float time) {
    // A value of exactly 0.5 keeps the node enabled, and so does a null envelope, which reads 0.
    node.enabled = !(channel(0, time) > 0.5f);
}

}  // namespace ember
