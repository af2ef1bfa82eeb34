// The only translation unit that includes OpenVDB: its headers are heavy.
#include "SdfSculpt.h"

#include <openvdb/openvdb.h>
#include <openvdb/tools/SignedFloodFill.h>
#include <openvdb/tools/VolumeToMesh.h>

#include <cmath>
#include <mutex>

namespace qmgen {

using ember::Vec3;

MeshSurface SdfSculpt::mesh(const Sdf& sdf, const Vec3& lo, const Vec3& hi, float voxel, float adaptivity) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { openvdb::initialize(); });
    MeshSurface out;
    if (voxel <= 0.0f || sdf.empty()) return out;

    const float halfWidth = 3.0f;  // narrow band, in voxels
    const float background = halfWidth * voxel;
    openvdb::FloatGrid::Ptr grid = openvdb::FloatGrid::create(background);
    grid->setTransform(openvdb::math::Transform::createLinearTransform(voxel));
    grid->setGridClass(openvdb::GRID_LEVEL_SET);
    auto accessor = grid->getAccessor();

    const openvdb::Coord cmin(int(std::floor(lo.x / voxel)), int(std::floor(lo.y / voxel)),
                              int(std::floor(lo.z / voxel)));
    const openvdb::Coord cmax(int(std::ceil(hi.x / voxel)), int(std::ceil(hi.y / voxel)),
                              int(std::ceil(hi.z / voxel)));
    // Blocks of 8^3 voxels whose centre lies farther from the surface than
    // their half diagonal plus the band hold no band voxel. The margin covers
    // fields whose slope exceeds 1 a little (ellipsoids, blends).
    const int block = 8;
    const float reach = (0.5f * std::sqrt(3.0f) * block * voxel + background) * 1.5f;
    for (int bz = cmin.z(); bz <= cmax.z(); bz += block)
        for (int by = cmin.y(); by <= cmax.y(); by += block)
            for (int bx = cmin.x(); bx <= cmax.x(); bx += block) {
                const Vec3 centre((bx + 0.5f * block) * voxel, (by + 0.5f * block) * voxel,
                                  (bz + 0.5f * block) * voxel);
                if (std::fabs(sdf(centre)) > reach) continue;
                for (int z = bz; z < bz + block && z <= cmax.z(); ++z)
                    for (int y = by; y < by + block && y <= cmax.y(); ++y)
                        for (int x = bx; x < bx + block && x <= cmax.x(); ++x) {
                            const float d = sdf(Vec3(x * voxel, y * voxel, z * voxel));
                            if (std::fabs(d) < background) accessor.setValue(openvdb::Coord(x, y, z), d);
                        }
            }
    // Voxels outside the band keep the background's magnitude with their sign,
    // so the mesher sees inside from outside.
    openvdb::tools::signedFloodFill(grid->tree());

    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;
    std::vector<openvdb::Vec4I> quads;
    openvdb::tools::volumeToMesh(*grid, points, triangles, quads, 0.0, adaptivity);
    if (points.empty()) return out;

    for (const openvdb::Vec3s& p : points) {
        MeshVertex v;
        Vec3 q(p.x(), p.y(), p.z());
        // One Newton step onto the zero set: the mesher's vertices sit within
        // a fraction of a voxel of it.
        const Vec3 g = sdf.gradient(q, voxel * 0.5f);
        q = q - g * sdf(q);
        v.position = q;
        v.normal = sdf.gradient(q, voxel * 0.5f);
        out.vertices.push_back(v);
    }
    auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
        const Vec3& pa = out.vertices[a].position;
        const Vec3 n = (out.vertices[b].position - pa).cross(out.vertices[c].position - pa);
        if (n.length() < 1e-14f) return;
        const Vec3 vn = out.vertices[a].normal + out.vertices[b].normal + out.vertices[c].normal;
        if (n.dot(vn) < 0.0f) std::swap(b, c);
        out.indices.insert(out.indices.end(), {a, b, c});
    };
    for (const openvdb::Vec4I& q : quads) {
        // Split along the shorter diagonal: fewer slivers.
        const float d02 = (out.vertices[q[0]].position - out.vertices[q[2]].position).length();
        const float d13 = (out.vertices[q[1]].position - out.vertices[q[3]].position).length();
        if (d02 <= d13) {
            triangle(q[0], q[1], q[2]);
            triangle(q[0], q[2], q[3]);
        } else {
            triangle(q[0], q[1], q[3]);
            triangle(q[1], q[2], q[3]);
        }
    }
    for (const openvdb::Vec3I& t : triangles) triangle(t[0], t[1], t[2]);
    return out;
}

}  // namespace qmgen
