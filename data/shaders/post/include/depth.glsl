// Scene depth helpers: the hardware depth buffer read back to view space.

// View-space position of the point at screen coordinate at (0..1) with
// hardware depth d (0..1), through the inverse projection. The camera's
// projection is a symmetric perspective, whose inverse has only the five
// elements coeffs holds (0, 5, 11, 14 and 15, row-major: the "projCoeffs"
// the passes are given), so this is two products and a divide.
vec3 viewPosition(float coeffs[5], vec2 at, float d)
{
    vec2 xy = (at * 2.0 - 1.0) * vec2(coeffs[0], coeffs[1]);
    return vec3(xy, coeffs[2]) / ((d * 2.0 - 1.0) * coeffs[3] + coeffs[4]);
}

// Distance in front of the camera for hardware depth d, with range = (near,
// far, far - near, -(near * far)).
float linearDepth(vec4 range, float d)
{
    float ndc = d * 2.0 - 1.0;
    return 2.0 * range.x * range.y / (range.y + range.x - ndc * range.z);
}
