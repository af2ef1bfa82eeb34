/*
 * Sets a node's scale from three envelopes on each update.
 */
#include "scene/ScaleController.h"

#include "scene/Node.h"

namespace ember {

ScaleController::ScaleController(Envelope* x, Envelope* y, Envelope* z) : EnvelopeController({x, y, z}) {}

void ScaleController::update(Node& node, float time) {
    // A rest value of 1 leaves a null axis unscaled instead of collapsing it to 0.
    node.transform.scale = channels(0, time, 1.0f);
}

}  // namespace ember
