#pragma once
#include "scene/Light.h"

namespace ember {

// Light from every side, shaded by the surface's normal between two colours:
// `color` from above (the view's up) and `groundColor` from below, a bounce
// off a floor the scene need not have. The ground colour starts as the
// colour, which lights every normal alike; parts create it directly.
class AmbientLight : public Light {
public:
    AmbientLight(const Vec3& color, float intensity);
    ~AmbientLight() override;

    // Multiplied by the intensity like the colour when the light is uploaded.
    Vec3 groundColor;
};

}  // namespace ember
