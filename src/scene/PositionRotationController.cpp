/*
 * Sets a node's position from channels 0 to 2 and its negated rotation from channels 3 to 5 in a
 * single update.
 */
#include "scene/PositionRotationController.h"

#include "scene/Node.h"

namespace ember {

PositionRotationController::PositionRotationController(Envelope* x, Envelope* y, Envelope* z, Envelope* h,
                                                       Envelope* p, Envelope* b)
    : EnvelopeController({x, y, z, h, p, b}) {}

void PositionRotationController::update(Node& node, float time) {
    node.transform.position = channels(0, time);
    // The unary minus negates all three angles; a null channel reads 0 and stays 0.
    node.transform.rotation = -channels(3, time);
}

}  // namespace ember
