/*
 * Sets a node's rotation to the negation of its three envelopes on each update; a null envelope
 * gives 0.
 */
#include "scene/RotationController.h"

#include "scene/Node.h"

namespace ember {

RotationController::RotationController(Envelope* h, Envelope* p, Envelope* b)
    : EnvelopeController({h, p, b}) {}

void RotationController::update(Node& node, float time) {
    node.transform.rotation = -channels(0, time);
}

}  // namespace ember
