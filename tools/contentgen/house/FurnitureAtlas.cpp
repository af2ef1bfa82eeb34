#include "FurnitureAtlas.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace qmgen {

using ember::Vec2;
using ember::Vec3;
using ember::Vec4;

namespace {

// Four rows of regions: the large woods, the rug and upholstery, then the
// smaller materials; each region leaves FurnitureAtlas::Border texels free
// on every side.
const FurnitureAtlas::Pixels kPixels[FurnitureAtlas::RegionCount] = {
    {16, 16, 512, 512},      // Boards
    {560, 16, 512, 512},     // Walnut
    {1104, 16, 512, 512},    // Oak
    {752, 560, 512, 512},    // TealVelvet
    {1296, 560, 512, 512},   // OxbloodVelvet
    {16, 1104, 256, 256},    // OchreVelvet
    {304, 1104, 256, 256},   // Brass
    {592, 1104, 256, 256},   // Marble
    {880, 1104, 256, 256},   // Soot
    {1168, 1104, 256, 256},  // Linen
    {1456, 1104, 256, 256},  // Leather
    {1744, 1104, 256, 256},  // Iron
    {16, 1392, 256, 256},    // Bark
    {304, 1392, 256, 256},   // Ember
    {592, 1392, 256, 256},   // Frost
    {16, 560, 704, 512},     // Rug
    {1648, 16, 384, 512},    // Books
    {1840, 560, 192, 512},   // Glass
    {880, 1392, 256, 256},   // Painting
};

struct UvRect {
    float u0, v0, du, dv;
};

// The region in texture coordinates: v runs up from the image's last row.
UvRect uvRect(FurnitureAtlas::Region r) {
    const FurnitureAtlas::Pixels& p = kPixels[r];
    const float s = float(FurnitureAtlas::Size);
    return {p.x / s, 1.0f - (p.y + p.height) / s, p.width / s, p.height / s};
}

MeshVertex lerp(const MeshVertex& a, const MeshVertex& b, float t) {
    MeshVertex v;
    v.position = a.position + (b.position - a.position) * t;
    const Vec3 n = a.normal + (b.normal - a.normal) * t;
    v.normal = n.length() > 1e-6f ? n.normalized() : a.normal;
    v.tangent = a.tangent;
    v.uv = Vec2(a.uv.x + (b.uv.x - a.uv.x) * t, a.uv.y + (b.uv.y - a.uv.y) * t);
    return v;
}

float coord(const Vec2& uv, int axis) {
    return axis == 0 ? uv.x : uv.y;
}

// Cuts a convex polygon by the line uv[axis] = k into the parts below and above it.
void cut(const std::vector<MeshVertex>& poly, int axis, float k, std::vector<MeshVertex>& below,
         std::vector<MeshVertex>& above) {
    below.clear();
    above.clear();
    for (size_t i = 0; i < poly.size(); ++i) {
        const MeshVertex& a = poly[i];
        const MeshVertex& b = poly[(i + 1) % poly.size()];
        const float da = coord(a.uv, axis) - k, db = coord(b.uv, axis) - k;
        if (da <= 0.0f) below.push_back(a);
        if (da >= 0.0f) above.push_back(a);
        if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)) {
            const MeshVertex m = lerp(a, b, da / (da - db));
            below.push_back(m);
            above.push_back(m);
        }
    }
}

Vec2 intoRect(const Vec2& local, const UvRect& r) {
    return Vec2(r.u0 + std::clamp(local.x, 0.0f, 1.0f) * r.du, r.v0 + std::clamp(local.y, 0.0f, 1.0f) * r.dv);
}

}  // namespace

FurnitureAtlas::Pixels FurnitureAtlas::pixels(Region r) {
    return kPixels[r];
}

bool FurnitureAtlas::tiles(Region r) {
    return r < Rug;
}

void FurnitureAtlas::dress(MeshSurface& s, Region r, float scale) {
    const UvRect rect = uvRect(r);
    const float inv = 1.0f / std::max(scale, 1e-6f);
    // Each connected patch of the mapping (a box face, a swept bar) starts
    // at the region's corner: a patch smaller than a repeat is never cut
    // (each cut adds triangles, and the voxel pass pays per triangle).
    std::vector<uint32_t> parent(s.vertices.size());
    for (uint32_t i = 0; i < parent.size(); ++i) parent[i] = i;
    auto root = [&parent](uint32_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    for (size_t t = 0; t + 2 < s.indices.size(); t += 3)
        for (int k = 1; k < 3; ++k) parent[root(s.indices[t + k])] = root(s.indices[t]);
    std::map<uint32_t, Vec2> start;
    for (uint32_t i = 0; i < parent.size(); ++i) {
        const Vec2 uv = s.vertices[i].uv;
        auto found = start.find(root(i));
        if (found == start.end())
            start[root(i)] = uv;
        else
            found->second = Vec2(std::min(found->second.x, uv.x), std::min(found->second.y, uv.y));
    }
    for (uint32_t i = 0; i < parent.size(); ++i) {
        const Vec2 lo = start[root(i)];
        s.vertices[i].uv = Vec2((s.vertices[i].uv.x - lo.x) * inv, (s.vertices[i].uv.y - lo.y) * inv);
    }
    MeshSurface out;
    // A vertex whose triangles all lie in one repeat keeps being shared.
    std::map<std::tuple<uint32_t, int, int>, uint32_t> kept;
    auto emit = [&](const MeshVertex& v, int cu, int cv) {
        MeshVertex o = v;
        o.uv = intoRect(Vec2(v.uv.x - cu, v.uv.y - cv), rect);
        out.vertices.push_back(o);
        return out.vertexCount() - 1;
    };
    for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
        const uint32_t idx[3] = {s.indices[t], s.indices[t + 1], s.indices[t + 2]};
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (uint32_t i : idx)
            for (int a = 0; a < 2; ++a) {
                lo[a] = std::min(lo[a], coord(s.vertices[i].uv, a));
                hi[a] = std::max(hi[a], coord(s.vertices[i].uv, a));
            }
        // Slack so a triangle touching a repeat's edge is not cut into slivers.
        const float eps = 1e-4f;
        const int cu = int(std::floor(lo[0] + eps)), cv = int(std::floor(lo[1] + eps));
        if (hi[0] <= cu + 1 + eps && hi[1] <= cv + 1 + eps) {
            for (uint32_t i : idx) {
                const auto key = std::make_tuple(i, cu, cv);
                auto found = kept.find(key);
                out.indices.push_back(found != kept.end() ? found->second
                                                          : (kept[key] = emit(s.vertices[i], cu, cv)));
            }
            continue;
        }
        std::vector<std::vector<MeshVertex>> polys = {
            {s.vertices[idx[0]], s.vertices[idx[1]], s.vertices[idx[2]]}};
        for (int a = 0; a < 2; ++a) {
            const int first = int(std::floor(lo[a] + eps)) + 1, last = int(std::ceil(hi[a] - eps)) - 1;
            for (int k = first; k <= last; ++k) {
                std::vector<std::vector<MeshVertex>> next;
                std::vector<MeshVertex> below, above;
                for (const auto& p : polys) {
                    cut(p, a, float(k), below, above);
                    if (below.size() >= 3) next.push_back(below);
                    if (above.size() >= 3) next.push_back(above);
                }
                polys.swap(next);
            }
        }
        for (const auto& p : polys) {
            Vec2 centre(0.0f, 0.0f);
            for (const MeshVertex& v : p) centre = Vec2(centre.x + v.uv.x, centre.y + v.uv.y);
            const int pu = int(std::floor(centre.x / p.size())), pv = int(std::floor(centre.y / p.size()));
            const uint32_t base = out.vertexCount();
            for (const MeshVertex& v : p) emit(v, pu, pv);
            for (uint32_t k = 1; k + 1 < p.size(); ++k)
                out.indices.insert(out.indices.end(), {base, base + k, base + k + 1});
        }
    }
    s.vertices.swap(out.vertices);
    s.indices.swap(out.indices);
    s.computeTangents();
}

void FurnitureAtlas::place(MeshSurface& s, Region r, int first, int count, int columns) {
    UvRect rect = uvRect(r);
    const float w = rect.du / float(std::max(columns, 1));
    rect.u0 += w * float(first);
    rect.du = w * float(std::max(count, 1));
    // Half a texel in from the columns' edges: neighbouring spines never blend.
    const float half = 0.5f / float(Size);
    if (columns > 1) {
        rect.u0 += half;
        rect.du -= 2.0f * half;
    }
    for (MeshVertex& v : s.vertices) v.uv = intoRect(v.uv, rect);
    s.computeTangents();
}

}  // namespace qmgen
