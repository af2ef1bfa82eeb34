/*
 * Edits a MeshSurface in place: appending, transforming, and deriving normals, texture coordinates
 * and tangents from the triangles. smoothNormals, boxUVs and cylindricalUVs each rebuild the
 * vertex array. Each copies an original vertex once per distinct key and drops vertices no
 * triangle uses, so vertex order and indices change. These rebuilds copy tangents unchanged, while
 * computeTangents derives them from whatever normals and uvs the surface holds when it runs.
 */
#include "MeshSurface.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace qmgen {

using ember::Mat4;
using ember::Vec2;
using ember::Vec3;
using ember::Vec4;

namespace {

// Not normalised: its length is twice the triangle's area, and its direction follows the winding,
// so a counter-clockwise triangle gives the outward side.
Vec3 faceNormal(const MeshSurface& s, size_t t) {
    const Vec3& a = s.vertices[s.indices[3 * t]].position;
    const Vec3& b = s.vertices[s.indices[3 * t + 1]].position;
    const Vec3& c = s.vertices[s.indices[3 * t + 2]].position;
    return (b - a).cross(c - a);
}

// Groups vertex indices by exact position.
std::vector<uint32_t> positionIds(const MeshSurface& s) {
    std::map<std::tuple<float, float, float>, uint32_t> ids;
    std::vector<uint32_t> out(s.vertices.size());
    for (size_t i = 0; i < s.vertices.size(); ++i) {
        const Vec3& p = s.vertices[i].position;
        // The id passed is the map's size before the insert, so ids are dense from 0 and a
        // repeated position keeps its first id: positions A, B, A give 0, 1, 0. Equality is exact.
        out[i] = ids.emplace(std::make_tuple(p.x, p.y, p.z), static_cast<uint32_t>(ids.size())).first->second;
    }
    return out;
}

}  // namespace

void MeshSurface::append(const MeshSurface& other) {
    const uint32_t base = vertexCount();
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (uint32_t i : other.indices) indices.push_back(base + i);
}

void MeshSurface::transform(const Mat4& m) {
    // Normals need the inverse transpose to stay perpendicular under non-uniform scale. Tangents
    // lie in the surface, so they go through m itself and are renormalised, with the handedness in
    // w kept.
    const Mat4 normalMatrix = m.inverse().transposed();
    for (MeshVertex& v : vertices) {
        v.position = m.transformPoint(v.position);
        v.normal = normalMatrix.transformVector(v.normal).normalized();
        const Vec3 t = m.transformVector(v.tangent.xyz()).normalized();
        v.tangent = Vec4(t.x, t.y, t.z, v.tangent.w);
    }
    // A mirroring transform turns the triangles inside out.
    const Vec3 x(m(0, 0), m(1, 0), m(2, 0)), y(m(0, 1), m(1, 1), m(2, 1)), z(m(0, 2), m(1, 2), m(2, 2));
    // The triple product of the matrix's first three columns has the sign of its 3x3 determinant.
    // When it is negative, swapping two corners of each triangle restores counter-clockwise
    // winding.
    if (x.cross(y).dot(z) < 0.0f)
        for (size_t t = 0; t + 2 < indices.size(); t += 3) std::swap(indices[t + 1], indices[t + 2]);
}

void MeshSurface::smoothNormals(float creaseDegrees) {
    // 0.017453292 is pi / 180. A face is averaged in when the dot product of its unit normal with
    // the corner's own face reaches this cosine.
    const float cosCrease = std::cos(creaseDegrees * 0.017453292f);
    const std::vector<uint32_t> ids = positionIds(*this);
    const size_t triangles = triangleCount();
    std::vector<Vec3> normals(triangles);
    // Faces are listed per position id, not per vertex, so faces on both sides of a uv or normal
    // split still smooth together.
    std::vector<std::vector<size_t>> around(vertices.size());
    for (size_t t = 0; t < triangles; ++t) {
        normals[t] = faceNormal(*this, t);
        for (int k = 0; k < 3; ++k) around[ids[indices[3 * t + k]]].push_back(t);
    }
    // Each corner gets the area-weighted sum of the faces around its position
    // that bend less than the crease from its own face; corners with the same
    // result share a vertex.
    std::vector<MeshVertex> out;
    std::vector<uint32_t> outIndices(indices.size());
    std::map<std::tuple<uint32_t, float, float, float, float, float>, uint32_t> shared;
    for (size_t t = 0; t < triangles; ++t) {
        const Vec3 own = normals[t].normalized();
        for (int k = 0; k < 3; ++k) {
            const uint32_t vi = indices[3 * t + k];
            Vec3 sum(0, 0, 0);
            for (size_t f : around[ids[vi]])
                if (normals[f].normalized().dot(own) >= cosCrease) sum += normals[f];
            MeshVertex v = vertices[vi];
            v.normal = sum.length() > 0.0f ? sum.normalized() : own;
            // Keyed by original vertex, normal and uv, so corners of one vertex that get identical
            // results share one output vertex, while differing normals split it.
            const auto key = std::make_tuple(vi, v.normal.x, v.normal.y, v.normal.z, v.uv.x, v.uv.y);
            const auto found = shared.find(key);
            if (found != shared.end()) {
                outIndices[3 * t + k] = found->second;
            } else {
                out.push_back(v);
                outIndices[3 * t + k] = shared[key] = static_cast<uint32_t>(out.size() - 1);
            }
        }
    }
    vertices.swap(out);
    indices.swap(outIndices);
}

void MeshSurface::boxUVs(float scale) {
    std::vector<MeshVertex> out;
    std::vector<uint32_t> outIndices(indices.size());
    std::map<std::pair<uint32_t, int>, uint32_t> split;
    for (size_t t = 0; t < triangleCount(); ++t) {
        const Vec3 n = faceNormal(*this, t);
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        const int axis = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
        const float sign = (axis == 0 ? n.x : (axis == 1 ? n.y : n.z)) < 0.0f ? -1.0f : 1.0f;
        // plane runs 0..5 for axis and side, so a vertex used by triangles on different planes, or
        // on opposite sides of one axis, is copied once per plane.
        const int plane = axis * 2 + (sign < 0.0f ? 1 : 0);
        for (int k = 0; k < 3; ++k) {
            const uint32_t vi = indices[3 * t + k];
            const auto found = split.find({vi, plane});
            if (found != split.end()) {
                outIndices[3 * t + k] = found->second;
                continue;
            }
            MeshVertex v = vertices[vi];
            const Vec3& p = v.position;
            // Seen from outside, u runs to the right and v up (z up on floors).
            if (axis == 0)
                v.uv = Vec2(-sign * p.z / scale, p.y / scale);
            else if (axis == 1)
                v.uv = Vec2(p.x / scale, -sign * p.z / scale);
            else
                v.uv = Vec2(sign * p.x / scale, p.y / scale);
            out.push_back(v);
            outIndices[3 * t + k] = split[{vi, plane}] = static_cast<uint32_t>(out.size() - 1);
        }
    }
    vertices.swap(out);
    indices.swap(outIndices);
}

void MeshSurface::cylindricalUVs(const Vec3& centre, float radius, float scale) {
    const float pi = 3.14159265f;
    // atan2(dx, dz) is 0 towards +z and reaches plus or minus pi behind the centre, at -z, where
    // the seam lies.
    auto angleOf = [&](const Vec3& p) { return std::atan2(p.x - centre.x, p.z - centre.z); };
    std::vector<MeshVertex> out;
    std::vector<uint32_t> outIndices(indices.size());
    std::map<std::pair<uint32_t, int>, uint32_t> split;
    for (size_t t = 0; t < triangleCount(); ++t) {
        float a[3];
        for (int k = 0; k < 3; ++k) a[k] = angleOf(vertices[indices[3 * t + k]].position);
        // A triangle across the seam behind takes its angles on the positive side.
        const bool wraps = std::max({a[0], a[1], a[2]}) - std::min({a[0], a[1], a[2]}) > pi;
        for (int k = 0; k < 3; ++k) {
            const uint32_t vi = indices[3 * t + k];
            const int side = wraps && a[k] < 0.0f ? 1 : 0;
            const auto found = split.find({vi, side});
            if (found != split.end()) {
                outIndices[3 * t + k] = found->second;
                continue;
            }
            MeshVertex v = vertices[vi];
            const float angle = a[k] + (side ? 2.0f * pi : 0.0f);
            v.uv = Vec2(angle * radius / scale, (v.position.y - centre.y) / scale);
            out.push_back(v);
            outIndices[3 * t + k] = split[{vi, side}] = static_cast<uint32_t>(out.size() - 1);
        }
    }
    vertices.swap(out);
    indices.swap(outIndices);
}

void MeshSurface::computeTangents() {
    std::vector<Vec3> tan(vertices.size(), Vec3(0, 0, 0)), bit(vertices.size(), Vec3(0, 0, 0));
    for (size_t t = 0; t < triangleCount(); ++t) {
        const uint32_t i0 = indices[3 * t], i1 = indices[3 * t + 1], i2 = indices[3 * t + 2];
        const Vec3 e1 = vertices[i1].position - vertices[i0].position;
        const Vec3 e2 = vertices[i2].position - vertices[i0].position;
        const Vec2 d1 = vertices[i1].uv - vertices[i0].uv, d2 = vertices[i2].uv - vertices[i0].uv;
        // det is the signed area of the triangle in uv space; near zero the uvs are degenerate, so
        // the triangle adds nothing.
        const float det = d1.x * d2.y - d2.x * d1.y;
        if (std::fabs(det) < 1e-12f) continue;
        const float r = 1.0f / det;
        // sdir and tdir solve e = du * sdir + dv * tdir for both edges, giving the surface
        // directions in which u and v increase.
        const Vec3 sdir = (e1 * d2.y - e2 * d1.y) * r;
        const Vec3 tdir = (e2 * d1.x - e1 * d2.x) * r;
        // Weighted by the triangle's area in space, so slivers count little.
        const float w = e1.cross(e2).length();
        const Vec3 sn = sdir.normalized() * w, tn = tdir.normalized() * w;
        for (uint32_t i : {i0, i1, i2}) {
            tan[i] += sn;
            bit[i] += tn;
        }
    }
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vec3& n = vertices[i].normal;
        Vec3 t = tan[i] - n * n.dot(tan[i]);
        if (t.length() < 1e-8f) {
            // No texture derivative here: any direction across the normal.
            const Vec3 other = std::fabs(n.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
            t = other.cross(n);
        }
        t = t.normalized();
        // w is -1 where the summed +v direction points against cross(normal, tangent), as with
        // mirrored uvs, so the bitangent rebuilt from w matches the texture.
        const float w = n.cross(t).dot(bit[i]) < 0.0f ? -1.0f : 1.0f;
        vertices[i].tangent = Vec4(t.x, t.y, t.z, w);
    }
}

}  // namespace qmgen
