#pragma once
// A piece of triangle mesh with everything the engine's vertex layout holds:
// position, normal, tangent with the bitangent's handedness, texture
// coordinate. Primitives, sculpts and subdivision surfaces produce one; the
// MeshBuilder places it into a part.
#include <cstdint>
#include <vector>

#include "core/Math.h"

namespace qmgen {

struct MeshVertex {
    ember::Vec3 position{0, 0, 0};
    ember::Vec3 normal{0, 1, 0};
    // xyz along +u, w = +1 or -1: the bitangent (+v) is cross(normal, xyz) * w,
    // as "deferred/geometry_dot3" rebuilds it.
    ember::Vec4 tangent{1, 0, 0, 1};
    ember::Vec2 uv{0, 0};
};

struct MeshSurface {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside

    uint32_t vertexCount() const { return static_cast<uint32_t>(vertices.size()); }
    size_t triangleCount() const { return indices.size() / 3; }
    // Appends other (indices shifted).
    void append(const MeshSurface& other);
    // Positions, normals and tangents through m (normals by its inverse transpose).
    void transform(const ember::Mat4& m);

    // Vertex normals from the triangles: faces meeting at an angle below
    // creaseDegrees share a smooth normal, sharper edges split the vertex.
    // Vertices at the same position are treated as one.
    void smoothNormals(float creaseDegrees);
    // Box projection: each triangle takes the plane of its dominant normal
    // axis, uv = the other two coordinates / scale (metres per texture
    // repeat), oriented so textures stand upright on walls; vertices split
    // where the plane changes.
    void boxUVs(float scale);
    // Cylindrical projection around the vertical axis through centre:
    // u = angle * radius / scale, v = y / scale; the seam (behind, -z) is
    // split so no triangle wraps around.
    void cylindricalUVs(const ember::Vec3& centre, float radius, float scale);
    // Tangents from the texture coordinates (per-triangle derivatives summed
    // per vertex, made orthogonal to the normal; handedness in w).
    void computeTangents();
};

}  // namespace qmgen
