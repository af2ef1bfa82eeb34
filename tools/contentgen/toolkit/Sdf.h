#pragma once
// Signed distance fields for sculpting organic forms: negative inside,
// positive outside, in metres. Primitives and smooth blends compose into a
// form that SdfSculpt turns into a smooth mesh.
//
//     Sdf skull = Sdf::ellipsoid({0, 1.62f, 0}, {0.075f, 0.095f, 0.09f});
//     Sdf jaw = Sdf::roundCone({0, 1.56f, 0.02f}, {0, 1.5f, 0.06f}, 0.06f, 0.035f);
//     Sdf head = Sdf::smoothUnion(skull, jaw, 0.02f);
//     Sdf eyes = Sdf::smoothSubtract(head, Sdf::sphere({0.03f, 1.63f, 0.085f}, 0.015f), 0.008f);
//
// Blends keep the field a distance bound (its slope at most about 1), which
// the mesher relies on to skip empty space; ellipsoids are a close bound.
#include <functional>
#include <memory>

#include "core/Math.h"

namespace qmgen {

class Sdf {
public:
    using Function = std::function<float(const ember::Vec3&)>;

    Sdf() = default;
    explicit Sdf(Function f) : f_(std::make_shared<Function>(std::move(f))) {}

    float operator()(const ember::Vec3& p) const { return f_ ? (*f_)(p) : 1e9f; }
    bool empty() const { return !f_; }

    static Sdf sphere(const ember::Vec3& centre, float radius);
    static Sdf ellipsoid(const ember::Vec3& centre, const ember::Vec3& radii);
    // A segment from a to b thickened by radius.
    static Sdf capsule(const ember::Vec3& a, const ember::Vec3& b, float radius);
    // A capsule whose radius runs from ra at a to rb at b.
    static Sdf roundCone(const ember::Vec3& a, const ember::Vec3& b, float ra, float rb);
    // A box of half extents with edges rounded by radius (inside the extents).
    static Sdf roundBox(const ember::Vec3& centre, const ember::Vec3& halfExtents, float radius);
    // A ring in the plane across axis (unit), major radius R, tube radius r.
    static Sdf torus(const ember::Vec3& centre, const ember::Vec3& axis, float R, float r);

    // Polynomial smooth minimum/maximum with blend radius k (0: hard).
    static Sdf smoothUnion(const Sdf& a, const Sdf& b, float k);
    static Sdf smoothSubtract(const Sdf& from, const Sdf& cut, float k);
    static Sdf smoothIntersect(const Sdf& a, const Sdf& b, float k);
    // Mirrors the field across the x = 0 plane (a symmetric face from one side).
    static Sdf mirrorX(const Sdf& a);
    // The field of a placed by m (a rigid transform: rotation and translation).
    static Sdf transformed(const Sdf& a, const ember::Mat4& m);
    // Grows (positive) or shrinks the surface.
    static Sdf offset(const Sdf& a, float amount);

    // Unit outward direction at p (central differences of step eps).
    ember::Vec3 gradient(const ember::Vec3& p, float eps) const;

private:
    std::shared_ptr<Function> f_;
};

}  // namespace qmgen
