#pragma once
// Catmull-Clark subdivision (OpenMesh) of a coarse control cage of quads and
// triangles: the limit-like surface of a few levels is smooth and keeps the
// cage's proportions, which suits cushions, pebbles, rounded furniture and
// low-poly organic forms drawn by hand as a handful of points.
//
//     Subdivision::Cage cushion;
//     cushion.points = {...8 corners of a box...};
//     cushion.faces = {{0, 1, 2, 3}, ...};
//     MeshSurface soft = Subdivision::catmullClark(cushion, 3);
//     soft.boxUVs(0.5f);
//     soft.computeTangents();
#include <cstdint>
#include <vector>

#include "MeshSurface.h"
#include "core/Math.h"

namespace qmgen {

class Subdivision {
public:
    struct Cage {
        std::vector<ember::Vec3> points;
        // Faces as point indices, counter-clockwise seen from outside.
        std::vector<std::vector<uint32_t>> faces;
    };

    // levels rounds of Catmull-Clark; smooth vertex normals. An empty
    // surface (one line on stderr) when the cage is not a valid manifold.
    static MeshSurface catmullClark(const Cage& cage, int levels);
    // A closed box cage of half extents h, each face split in n x n quads
    // (more splits keep the subdivided box squarer).
    static Cage boxCage(const ember::Vec3& h, int n);
};

}  // namespace qmgen
