#pragma once
// The pieces of mesh "house" that are not the shell: furniture, fittings and
// generic room parts, each modelled in metres about its own pivot (the
// origin), each of its parts textured in its material's region of the
// furniture atlas (FurnitureAtlas.h: velvet, walnut, brass, the rug, the
// book spines, ...). HouseMesh.cpp scales them to the world's decimetres and
// lists them bin by bin. chamferBox, rod and finish give the plain box or
// bar UVs (one repeat per metre) that the atlas then maps.
//
// Facing: furniture that is sat on or walked up to faces +z (a chair's seat
// front, a sofa's cushions); pieces that stand or hang against a wall have
// their back on the plane z = 0 and face +z; y is up. The pivots are where a
// scene turns or drops the piece: the floor under its middle, a door's
// hinge, a pendulum's or chandelier's suspension point.
#include <vector>

#include "MeshSurface.h"
#include "core/Math.h"

namespace qmgen {

class HousePieces {
public:
    // Where the hearth's light burns, from the flames' pivot (metres): in
    // front of the firebox, so it lights the room, and the flames face it.
    static constexpr float HearthLightY = 0.37f;
    static constexpr float HearthLightZ = 0.52f;

    // A box between lo and hi with its twelve edges cut at 45 degrees by
    // chamfer (0: a plain box); soft turns the chamfers' normals into
    // rounded shading (upholstery) instead of crisp facets.
    static MeshSurface chamferBox(const ember::Vec3& lo, const ember::Vec3& hi, float chamfer,
                                  bool soft = false);
    // A round bar between a and b (segments around, capped).
    static MeshSurface rod(const ember::Vec3& a, const ember::Vec3& b, float radius, int segments);
    // Box texture coordinates (one repeat per metre) and tangents.
    static void finish(MeshSurface& s, float uvScale = 1.0f);
    // Normals pointing toward the vertical axis through the origin wherever
    // they point away from it: a shell of fabric or paper lit from a bulb
    // inside shows the light on its outside, as if it let it through.
    static void glowFromInside(MeshSurface& s);

    static MeshSurface chair();
    static MeshSurface diningTable();
    static MeshSurface armchair();
    static MeshSurface sofa();
    static MeshSurface coffeeTable();
    static MeshSurface rug();
    static MeshSurface floorLamp();
    static MeshSurface deskLamp();
    static MeshSurface fireplace();
    static MeshSurface logs();
    static MeshSurface flames();
    static MeshSurface stairPair();
    static MeshSurface banister();
    static MeshSurface balustrade();
    static MeshSurface column();
    static MeshSurface door();
    static MeshSurface bookshelf();
    static MeshSurface desk();
    static MeshSurface clockCase();
    static MeshSurface pendulum();
    static MeshSurface pictureFrame();
    static MeshSurface mirror();
    static MeshSurface curtains();
    static MeshSurface chandelier();
    static MeshSurface sideboard();
    static MeshSurface trunk();
    static MeshSurface candlestick();
    static MeshSurface wallPanel();
    static MeshSurface beam();
    static MeshSurface windowFrame();
    static MeshSurface arch();
    static MeshSurface crate();
};

}  // namespace qmgen
