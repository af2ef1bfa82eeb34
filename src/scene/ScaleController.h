#pragma once
#include "scene/EnvelopeController.h"

namespace ember {

// Drives a node's scale from three envelopes.
class ScaleController : public EnvelopeController {
public:
    // Holds references to x, y, z; a null envelope reads 1 (unscaled).
    ScaleController(Envelope* x, Envelope* y, Envelope* z);

    // scale = (x(t), y(t), z(t)).
    void update(Node& node, float time) override;
};

}  // namespace ember
