/*
 * Sets up an ambient light whose ground colour starts equal to its colour.
 */
#include "scene/AmbientLight.h"

namespace ember {

AmbientLight::AmbientLight(const Vec3& color_, float intensity_)
    : Light(Light::Ambient, color_, intensity_), groundColor(color_) {}

AmbientLight::~AmbientLight() = default;

}  // namespace ember
