/*
 * Drives a node from six envelopes in channel order x, y, z, heading, pitch, bank: channels 0 to 2
 * give the position and 3 to 5 the rotation.
 */
#include "scene/CameraController.h"

#include "scene/Node.h"

namespace ember {

CameraController::CameraController(Envelope* x, Envelope* y, Envelope* z, Envelope* h, Envelope* p,
                                   Envelope* b)
    : EnvelopeController({x, y, z, h, p, b}) {}

void CameraController::update(Node& node, float time) {
    node.transform.position = channels(0, time);
    node.transform.rotation = Vec3(3.1415927f - channel(3, time), channel(4, time), channel(5, time));
}

}  // namespace ember
