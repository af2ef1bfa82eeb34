/*
 * Each update writes the intensity envelope's value to a light node, reading 0 when the envelope
 * is null.
 */
#include "scene/LightIntensityController.h"

#include "scene/Light.h"

namespace ember {

LightIntensityController::LightIntensityController(Envelope* intensity) : EnvelopeController({intensity}) {}

void LightIntensityController::update(Node& node, float time) {
    if (!node.isLight()) return;
    static_cast<Light&>(node).setIntensity(channel(0, time));
}

}  // namespace ember
