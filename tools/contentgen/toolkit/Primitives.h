#pragma once
// Modelled shapes as MeshSurfaces, centred on their own origin, with smooth
// normals where the form is round, hard edges where the profile has a corner
// sharper than its crease angle, tangents, and texture coordinates in metres
// over uvScale (metres per texture repeat), so one material has the same grain
// on every object.
//
//     MeshSurface table = Primitives::bevelledBox({0.8f, 0.03f, 0.45f}, 0.012f);
//     MeshSurface vase = Primitives::lathe({{0, 0}, {0.08f, 0}, {0.1f, 0.15f}, {0.05f, 0.34f}}, 32);
//     MeshSurface rail = Primitives::sweep(Primitives::circle(0.02f, 12), {{0, 0, 0}, {0, 1, 1}});
//     MeshSurface sign = Primitives::extrusion(Primitives::roundedRectangle(0.5f, 0.15f, 0.02f, 4),
//                                              0.05f, 0.01f);
#include <vector>

#include "MeshSurface.h"
#include "core/Math.h"

namespace qmgen {

class Primitives {
public:
    // A box of the given half extents whose edges and corners are rounded
    // with radius bevel (clamped to the smallest half extent), `segments`
    // steps per quarter round. Each face is box-mapped.
    static MeshSurface bevelledBox(const ember::Vec3& halfExtents, float bevel, int segments = 4,
                                   float uvScale = 1.0f);

    // A closed outline (counter-clockwise in the xy plane, no self
    // intersections) extruded along z over [-depth/2, depth/2], its front and
    // back edges rounded by bevel in `segments` steps. Outline corners turning
    // more than creaseDegrees stay sharp. Caps are planar-mapped, the sides
    // run u along the outline and v along z.
    static MeshSurface extrusion(const std::vector<ember::Vec2>& outline, float depth, float bevel,
                                 int segments = 3, float uvScale = 1.0f, float creaseDegrees = 35.0f);

    // A profile of (radius, height) points from bottom to top turned about the
    // y axis in `segments` steps. Points with radius 0 close the form there.
    // Profile corners turning more than creaseDegrees stay sharp. u runs
    // around (scaled by the largest radius), v along the profile.
    static MeshSurface lathe(const std::vector<ember::Vec2>& profile, int segments, float uvScale = 1.0f,
                             float creaseDegrees = 35.0f);

    // A closed cross-section (counter-clockwise, in the plane across the path)
    // swept along a path; frames are carried along without twisting (rotation
    // minimising). closedPath joins the end to the start; otherwise both ends
    // are capped. u runs around the section, v along the path.
    static MeshSurface sweep(const std::vector<ember::Vec2>& section, const std::vector<ember::Vec3>& path,
                             bool closedPath = false, float uvScale = 1.0f, float creaseDegrees = 35.0f);

    // Outlines for extrusions and sweeps.
    static std::vector<ember::Vec2> circle(float radius, int segments);
    static std::vector<ember::Vec2> roundedRectangle(float halfWidth, float halfHeight, float radius,
                                                     int segmentsPerCorner);

    // Indices of a triangulation of a simple polygon (ear clipping),
    // counter-clockwise when the polygon is.
    static std::vector<uint32_t> triangulate(const std::vector<ember::Vec2>& polygon);
};

}  // namespace qmgen
