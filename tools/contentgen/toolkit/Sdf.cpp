/*
 * Wraps each field in a lambda that captures its parameters by value, so a composed form is
 * evaluated by calling down through nested closures. Combinators capture their operand Sdfs, which
 * share one function object through a shared pointer, so copying a field does not copy its tree.
 * All three blends go through smin, and subtraction and intersection reuse it by negating fields.
 * gradient samples the field six times per call.
 */
#include "Sdf.h"

#include <algorithm>
#include <cmath>

namespace qmgen {

using ember::Mat4;
using ember::Vec3;

namespace {

// h weighs a against b. When the fields differ by k or more, h clamps to 0 or 1 and the exact
// minimum comes back. For a = b = 0 with k = 0.1, h = 0.5 and the result is -0.025, so the surface
// bulges outward where two shapes meet.
float smin(float a, float b, float k) {
    if (k <= 0.0f) return std::min(a, b);
    const float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return b + (a - b) * h - k * h * (1.0f - h);
}

}  // namespace

Sdf Sdf::sphere(const Vec3& c, float r) {
    return Sdf([c, r](const Vec3& p) { return (p - c).length() - r; });
}

Sdf Sdf::ellipsoid(const Vec3& c, const Vec3& radii) {
    return Sdf([c, radii](const Vec3& p) {
        const Vec3 q = p - c;
        const Vec3 a(q.x / radii.x, q.y / radii.y, q.z / radii.z);
        const Vec3 b(q.x / (radii.x * radii.x), q.y / (radii.y * radii.y), q.z / (radii.z * radii.z));
        const float k0 = a.length(), k1 = b.length();
        // k1 is zero only at the centre, which is then given minus the smallest radius. For unit
        // radii at (2, 0, 0), k0 = k1 = 2 and the result is 1.
        return k1 > 0.0f ? k0 * (k0 - 1.0f) / k1 : -std::min({radii.x, radii.y, radii.z});
    });
}

Sdf Sdf::capsule(const Vec3& a, const Vec3& b, float r) {
    return Sdf([a, b, r](const Vec3& p) {
        const Vec3 pa = p - a, ba = b - a;
        const float len2 = ba.dot(ba);
        // When a and b coincide, h stays 0 and the capsule becomes a sphere of radius r at a.
        const float h = len2 > 0.0f ? std::clamp(pa.dot(ba) / len2, 0.0f, 1.0f) : 0.0f;
        return (pa - ba * h).length() - r;
    });
}

Sdf Sdf::roundCone(const Vec3& a, const Vec3& b, float ra, float rb) {
    return Sdf([a, b, ra, rb](const Vec3& p) {
        // Exact distance to the convex hull of the two spheres.
        const Vec3 ba = b - a;
        const float l2 = ba.dot(ba);
        const float rr = ra - rb;
        const float a2 = l2 - rr * rr;
        // Distances are carried multiplied by l2, and this single reciprocal scales them back to
        // metres.
        const float il2 = l2 > 0.0f ? 1.0f / l2 : 0.0f;
        const Vec3 pa = p - a;
        const float y = pa.dot(ba);
        const float z = y - l2;
        const Vec3 xv = pa * l2 - ba * y;
        const float x2 = xv.dot(xv);
        const float y2 = y * y * l2;
        const float z2 = z * z * l2;
        const float k = (rr > 0.0f ? 1.0f : -1.0f) * rr * rr * x2;
        // Beyond the b end, the nearest point lies on the sphere at b. The next test picks the
        // sphere at a, and otherwise the cone's side.
        if ((z > 0.0f ? 1.0f : -1.0f) * a2 * z2 > k) return std::sqrt(x2 + z2) * il2 - rb;
        if ((y > 0.0f ? 1.0f : -1.0f) * a2 * y2 < k) return std::sqrt(x2 + y2) * il2 - ra;
        return (std::sqrt(x2 * a2 * il2) + y * rr) * il2 - ra;
    });
}

Sdf Sdf::roundBox(const Vec3& c, const Vec3& h, float r) {
    return Sdf([c, h, r](const Vec3& p) {
        // Adding r shrinks the box by r so that rounding restores the full half extents.
        const Vec3 q(std::fabs(p.x - c.x) - h.x + r, std::fabs(p.y - c.y) - h.y + r,
                     std::fabs(p.z - c.z) - h.z + r);
        const Vec3 outside(std::max(q.x, 0.0f), std::max(q.y, 0.0f), std::max(q.z, 0.0f));
        return outside.length() + std::min(std::max({q.x, q.y, q.z}), 0.0f) - r;
    });
}

Sdf Sdf::torus(const Vec3& c, const Vec3& axis, float R, float r) {
    // Normalised once here rather than at every sample.
    const Vec3 n = axis.normalized();
    return Sdf([c, n, R, r](const Vec3& p) {
        const Vec3 q = p - c;
        const float h = q.dot(n);
        const float radial = (q - n * h).length() - R;
        return std::sqrt(radial * radial + h * h) - r;
    });
}

Sdf Sdf::smoothUnion(const Sdf& a, const Sdf& b, float k) {
    return Sdf([a, b, k](const Vec3& p) { return smin(a(p), b(p), k); });
}

Sdf Sdf::smoothSubtract(const Sdf& from, const Sdf& cut, float k) {
    // Smoothed max(from, -cut), written through smin.
    return Sdf([from, cut, k](const Vec3& p) { return -smin(-from(p), cut(p), k); });
}

Sdf Sdf::smoothIntersect(const Sdf& a, const Sdf& b, float k) {
    return Sdf([a, b, k](const Vec3& p) { return -smin(-a(p), -b(p), k); });
}

Sdf Sdf::mirrorX(const Sdf& a) {
    return Sdf([a](const Vec3& p) { return a(Vec3(std::fabs(p.x), p.y, p.z)); });
}

Sdf Sdf::transformed(const Sdf& a, const Mat4& m) {
    // Inverted once; samples are mapped back into a's frame, which keeps distances only for rigid
    // m.
    const Mat4 inverse = m.inverse();
    return Sdf([a, inverse](const Vec3& p) { return a(inverse.transformPoint(p)); });
}

Sdf Sdf::offset(const Sdf& a, float amount) {
    return Sdf([a, amount](const Vec3& p) { return a(p) - amount; });
}

Vec3 Sdf::gradient(const Vec3& p, float eps) const {
    const Sdf& f = *this;
    const Vec3 g(f(p + Vec3(eps, 0, 0)) - f(p - Vec3(eps, 0, 0)),
                 f(p + Vec3(0, eps, 0)) - f(p - Vec3(0, eps, 0)),
                 f(p + Vec3(0, 0, eps)) - f(p - Vec3(0, 0, eps)));
    // A zero difference falls back to +y.
    return g.length() > 0.0f ? g.normalized() : Vec3(0, 1, 0);
}

}  // namespace qmgen
