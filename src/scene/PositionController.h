#pragma once
#include "scene/EnvelopeController.h"

namespace ember {

// Drives a node's position from three envelopes (beats to units).
class PositionController : public EnvelopeController {
public:
    // Holds references to x, y, z; a null envelope reads 0.
    PositionController(Envelope* x, Envelope* y, Envelope* z);

    // position = (x(t), y(t), z(t)).
    void update(Node& node, float time) override;
};

}  // namespace ember
