/*
 * Curl fields derive from this class and override potential(). curlWithStep() calls that virtual
 * potential at six offset points, so a derived field gets its curl from it; the base potential is
 * zero, so its curl is zero.
 */
#include "generators/CurlNoise3D.h"

#include <cmath>

namespace qm {

using ember::Vec3;

bool CurlNoise3D::isBounded(const Vec3&, const Vec3&) const {
    return false;
}

Vec3 CurlNoise3D::potential(float, float, float) const {
    return Vec3();
}

void CurlNoise3D::advance(float) {}

Vec3 CurlNoise3D::curlWithStep(const Vec3& p, float h) const {
    // A NaN h also fails h > 0.
    if (!(h > 0.0f) || !std::isfinite(h)) return Vec3();
    const float x = p.x, y = p.y, z = p.z;
    const Vec3 xp = potential(x + h, y, z), xm = potential(x - h, y, z);
    const Vec3 yp = potential(x, y + h, z), ym = potential(x, y - h, z);
    const Vec3 zp = potential(x, y, z + h), zm = potential(x, y, z - h);
    const float twoH = 2.0f * h;
    // The components are (∂Pz/∂y − ∂Py/∂z, ∂Px/∂z − ∂Pz/∂x, ∂Py/∂x − ∂Px/∂y), each a central
    // difference.
    return Vec3(((yp.z - ym.z) - (zp.y - zm.y)) / twoH, ((zp.x - zm.x) - (xp.z - xm.z)) / twoH,
                ((xp.y - xm.y) - (yp.x - ym.x)) / twoH);
}

}  // namespace qm
