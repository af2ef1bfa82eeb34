#pragma once
#include "scene/EnvelopeController.h"

namespace ember {

// Animates the intensity of a light.
class LightIntensityController : public EnvelopeController {
public:
    // Holds a reference to the intensity envelope.
    explicit LightIntensityController(Envelope* intensity);

    // The node's intensity = e(t). Only lights have one: on any other node
    // (type without the light bit) nothing is written.
    void update(Node& node, float time) override;
};

}  // namespace ember
