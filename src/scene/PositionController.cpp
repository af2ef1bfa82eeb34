/*
 * Copies three envelopes, evaluated at the update time, into a node's position, with 0 on any axis
 * whose envelope is null.
 */
#include "scene/PositionController.h"

#include "scene/Node.h"

namespace ember {

PositionController::PositionController(Envelope* x, Envelope* y, Envelope* z)
    : EnvelopeController({x, y, z}) {}

void PositionController::update(Node& node, float time) {
    node.transform.position = channels(0, time);
}

}  // namespace ember
