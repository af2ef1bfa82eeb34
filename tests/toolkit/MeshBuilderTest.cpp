// The modelling tools' surfaces: closed where they should be, wound outward,
// smooth across bevels and round forms, hard at intended corners, textured
// without stretching, with tangents that follow the texture; the builder's
// optimised bins, index sizes and the leading-part contract; the sculptor
// and the subdivider.
#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <tuple>

#include "MeshBuilder.h"
#include "Primitives.h"
#include "SdfSculpt.h"
#include "Subdivision.h"
#include "ToolkitTestSupport.h"
#include "loaders/RAWMeshLoader.h"
#include "loaders/RAWMeshWriter.h"

using ember::Vec2;
using ember::Vec3;
using qmgen::MeshBuilder;
using qmgen::MeshSurface;
using qmgen::Primitives;

namespace {

Vec3 faceNormal(const MeshSurface& s, size_t t) {
    const Vec3& a = s.vertices[s.indices[3 * t]].position;
    return (s.vertices[s.indices[3 * t + 1]].position - a)
        .cross(s.vertices[s.indices[3 * t + 2]].position - a);
}

// Edges used by exactly two triangles, in opposite directions: the surface is
// closed and consistently wound. weld: vertices are told apart by position
// (texture seams split vertices, not the surface), else by index.
bool closedAndConsistent(const MeshSurface& s, std::string& why, bool weld = true) {
    std::map<std::tuple<float, float, float>, uint32_t> ids;
    auto id = [&](uint32_t v) {
        if (!weld) return v;
        const Vec3& p = s.vertices[v].position;
        // Weld at a tenth of a millimetre: seams split vertices, not the surface.
        const auto key =
            std::make_tuple(std::round(p.x * 1e4f), std::round(p.y * 1e4f), std::round(p.z * 1e4f));
        return ids.emplace(key, static_cast<uint32_t>(ids.size())).first->second;
    };
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (size_t t = 0; t < s.triangleCount(); ++t)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = id(s.indices[3 * t + k]), b = id(s.indices[3 * t + (k + 1) % 3]);
            if (a != b) ++directed[{a, b}];
        }
    for (const auto& [edge, count] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        if (count != 1 || back == directed.end() || back->second != 1) {
            why = "edge used " + std::to_string(count) + " times one way, " +
                  std::to_string(back == directed.end() ? 0 : back->second) + " the other";
            return false;
        }
    }
    return true;
}

// Largest angle (degrees) between the vertex normals of one triangle: where it
// is small the light rolls over the surface instead of breaking on facets.
float worstNormalSpread(const MeshSurface& s) {
    float worst = 0.0f;
    for (size_t t = 0; t < s.triangleCount(); ++t)
        for (int k = 0; k < 3; ++k) {
            const Vec3& a = s.vertices[s.indices[3 * t + k]].normal;
            const Vec3& b = s.vertices[s.indices[3 * t + (k + 1) % 3]].normal;
            worst = std::max(worst, std::acos(std::clamp(a.dot(b), -1.0f, 1.0f)) * 57.29578f);
        }
    return worst;
}

// Wound outward, unit frames, and (when maxStretched > 0) texture space in
// proportion to surface: the share of the surface whose texture area differs
// from its area (over uvScale squared) by more than 15 % stays below
// maxStretched (the spherical corners of a bevel may distort a little).
void expectSoundFrame(const MeshSurface& s, float uvScale, float maxStretched) {
    double total = 0.0, stretched = 0.0;
    for (size_t t = 0; t < s.triangleCount(); ++t) {
        const Vec3 n = faceNormal(s, t);
        const float area = 0.5f * n.length();
        if (area < 1e-9f) continue;
        Vec3 vn(0, 0, 0);
        for (int k = 0; k < 3; ++k) vn += s.vertices[s.indices[3 * t + k]].normal;
        EXPECT_GT(n.dot(vn), 0.0f) << "triangle " << t;
        const Vec2 a = s.vertices[s.indices[3 * t]].uv, b = s.vertices[s.indices[3 * t + 1]].uv,
                   c = s.vertices[s.indices[3 * t + 2]].uv;
        const float uvArea = 0.5f * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
        total += area;
        if (std::fabs(uvArea * uvScale * uvScale / area - 1.0f) > 0.15f) stretched += area;
    }
    if (maxStretched > 0.0f) {
        EXPECT_LT(stretched / total, maxStretched) << "share of the surface stretched";
    }
    for (const qmgen::MeshVertex& v : s.vertices) {
        EXPECT_NEAR(v.normal.length(), 1.0f, 1e-3f);
        EXPECT_NEAR(v.tangent.xyz().length(), 1.0f, 1e-3f);
        EXPECT_NEAR(v.tangent.xyz().dot(v.normal), 0.0f, 1e-3f);
        EXPECT_EQ(std::fabs(v.tangent.w), 1.0f);
    }
}

TEST(Primitives, EachShapeIsClosedWoundOutwardSmoothAndEvenlyTextured) {
    std::vector<Vec3> helix;
    for (int i = 0; i <= 64; ++i)
        helix.emplace_back(0.4f * std::cos(i * 0.1f), 0.02f * i, 0.4f * std::sin(i * 0.1f));
    // Normal spread limits: the steps of each shape's rounding (a quad's
    // diagonal sees two steps at once, sqrt 2 times one; a box corner's
    // triangles a little over 1.5 times).
    const struct {
        const char* name;
        MeshSurface surface;
        float uvScale;
        float stretched;  // 0: not checked (curved mappings)
        float smoothest;  // largest normal spread within a triangle, degrees
    } cases[] = {
        {"bevelled box", Primitives::bevelledBox({0.5f, 0.3f, 0.2f}, 0.04f, 4, 0.5f), 0.5f, 0.03f,
         22.5f * 1.55f},
        {"planar extrusion",
         Primitives::extrusion({{0, 0}, {1, 0}, {1, 0.5f}, {0.5f, 0.8f}, {0, 0.5f}}, 0.2f, 0.0f, 0), 1.0f,
         0.001f, 1.0f},
        {"bevelled extrusion",
         Primitives::extrusion(Primitives::roundedRectangle(0.4f, 0.25f, 0.08f, 6), 0.1f, 0.02f, 3), 1.0f,
         0.0f, 30.0f * 1.42f},
        {"lathe",
         Primitives::lathe({{0, 0}, {0.3f, 0}, {0.3f, 0.05f}, {0.2f, 0.4f}, {0.25f, 0.8f}, {0, 0.8f}}, 32),
         1.0f, 0.0f, 36.0f},
        {"sweep", Primitives::sweep(Primitives::circle(0.05f, 16), helix), 1.0f, 0.0f, 22.5f * 1.42f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_TRUE(closedAndConsistent(c.surface, why)) << why;
        expectSoundFrame(c.surface, c.uvScale, c.stretched);
        EXPECT_LT(worstNormalSpread(c.surface), c.smoothest);
    }
}

TEST(Primitives, BevelsRoundTheEdgesAndSharpCornersStaySharp) {
    // The box's bevel: normals turn through the whole quarter round within the
    // bevel radius of every edge, in steps of at most 90 / segments degrees.
    const MeshSurface box = Primitives::bevelledBox({0.5f, 0.5f, 0.5f}, 0.05f, 6);
    EXPECT_LT(worstNormalSpread(box), 90.0f / 6.0f * 1.55f);
    int diagonal = 0;
    for (const qmgen::MeshVertex& v : box.vertices) {
        EXPECT_LE(std::max({std::fabs(v.position.x), std::fabs(v.position.y), std::fabs(v.position.z)}),
                  0.5f + 1e-5f);
        if (std::fabs(v.normal.x) > 0.3f && std::fabs(v.normal.y) > 0.3f) ++diagonal;
    }
    EXPECT_GT(diagonal, 0) << "no normal between two faces: the edges are not rounded";
    // A square extruded without bevel keeps its four corners hard: no normal
    // halfway between two sides.
    const MeshSurface prism = Primitives::extrusion({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0.5f, 0.0f, 0);
    for (const qmgen::MeshVertex& v : prism.vertices) {
        const float axes = std::fabs(v.normal.x) + std::fabs(v.normal.y) + std::fabs(v.normal.z);
        EXPECT_NEAR(axes, 1.0f, 1e-4f) << "a normal between faces";
    }
}

TEST(Primitives, TangentsFollowTheTextureU) {
    const MeshSurface box = Primitives::bevelledBox({1, 1, 1}, 0.0f, 1);
    for (size_t t = 0; t < box.triangleCount(); ++t) {
        const qmgen::MeshVertex &a = box.vertices[box.indices[3 * t]],
                                &b = box.vertices[box.indices[3 * t + 1]],
                                &c = box.vertices[box.indices[3 * t + 2]];
        // Along the triangle, position changes by tangent * du + bitangent * dv.
        const Vec3 tangent = a.tangent.xyz();
        const Vec3 bitangent = a.normal.cross(tangent) * a.tangent.w;
        for (const qmgen::MeshVertex* o : {&b, &c}) {
            const Vec3 predicted = tangent * (o->uv.x - a.uv.x) + bitangent * (o->uv.y - a.uv.y);
            EXPECT_NEAR((predicted - (o->position - a.position)).length(), 0.0f, 1e-4f);
        }
    }
}

TEST(Primitives, TriangulatesConcaveOutlines) {
    // An L shape: six corners, four triangles, the notch left empty.
    const std::vector<Vec2> l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    const std::vector<uint32_t> tris = Primitives::triangulate(l);
    ASSERT_EQ(tris.size(), 12u);
    float area = 0.0f;
    for (size_t t = 0; t < tris.size(); t += 3) {
        const Vec2 &a = l[tris[t]], &b = l[tris[t + 1]], &c = l[tris[t + 2]];
        const float signedArea = 0.5f * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
        EXPECT_GT(signedArea, 0.0f);
        area += signedArea;
    }
    EXPECT_FLOAT_EQ(area, 3.0f);
}

TEST(SdfSculpt, SphereLiesOnItsSurfaceWithRadialNormalsAndTheSameMeshEveryTime) {
    const qmgen::Sdf sphere = qmgen::Sdf::sphere({0.1f, 0.2f, 0.0f}, 0.3f);
    const MeshSurface a = qmgen::SdfSculpt::mesh(sphere, {-0.3f, -0.2f, -0.4f}, {0.5f, 0.6f, 0.4f}, 0.01f);
    const MeshSurface b = qmgen::SdfSculpt::mesh(sphere, {-0.3f, -0.2f, -0.4f}, {0.5f, 0.6f, 0.4f}, 0.01f);
    ASSERT_GT(a.triangleCount(), 1000u);
    std::string why;
    EXPECT_TRUE(closedAndConsistent(a, why, false)) << why;
    for (const qmgen::MeshVertex& v : a.vertices) {
        const Vec3 r = v.position - Vec3(0.1f, 0.2f, 0.0f);
        EXPECT_NEAR(r.length(), 0.3f, 0.0005f);
        EXPECT_GT(v.normal.dot(r.normalized()), 0.9995f);
    }
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_EQ(
        std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(qmgen::MeshVertex)), 0);
    // Nothing inside the box: nothing meshed.
    EXPECT_EQ(qmgen::SdfSculpt::mesh(sphere, {2, 2, 2}, {3, 3, 3}, 0.05f).triangleCount(), 0u);
}

TEST(Subdivision, BoxCageBecomesAClosedRoundedSolidInsideItsCage) {
    const qmgen::Subdivision::Cage cage = qmgen::Subdivision::boxCage({0.4f, 0.1f, 0.3f}, 2);
    EXPECT_EQ(cage.faces.size(), 24u);
    MeshSurface s = qmgen::Subdivision::catmullClark(cage, 3);
    ASSERT_EQ(s.triangleCount(), 24u * 64u * 2u);
    std::string why;
    EXPECT_TRUE(closedAndConsistent(s, why, false)) << why;
    for (const qmgen::MeshVertex& v : s.vertices) {
        EXPECT_LE(std::fabs(v.position.x), 0.4f);
        EXPECT_LE(std::fabs(v.position.y), 0.1f);
        EXPECT_LE(std::fabs(v.position.z), 0.3f);
    }
    EXPECT_LT(worstNormalSpread(s), 20.0f);
    // A face naming a point that does not exist is refused.
    qmgen::Subdivision::Cage broken = cage;
    broken.faces.push_back({0, 1, 999});
    EXPECT_EQ(qmgen::Subdivision::catmullClark(broken, 1).triangleCount(), 0u);
}

TEST(MeshBuilder, WritesTightOptimisedBinsThatTheLoaderReads) {
    MeshBuilder builder;
    builder.beginPart("box");
    builder.add(Primitives::bevelledBox({1, 1, 1}, 0.1f, 4));
    builder.beginPart("vase");
    builder.add(Primitives::lathe({{0, 0}, {0.3f, 0}, {0.2f, 0.5f}, {0, 0.6f}}, 24),
                ember::Mat4::translation(3, 0, 0));
    ember::RawMeshData data;
    ASSERT_TRUE(builder.build(data));
    EXPECT_EQ(data.flags, 0x0Fu);
    EXPECT_EQ(data.stride, 48);
    EXPECT_EQ(data.indexSize, 2);
    ASSERT_EQ(data.bins.size(), 2u);
    std::ostringstream bytes;
    ASSERT_TRUE(ember::RAWMeshWriter::write(bytes, data));
    std::istringstream in(bytes.str());
    ember::RawMeshData read;
    kittest::openLog();
    ASSERT_TRUE(ember::RAWMeshLoader::readMeshData(in, read)) << kittest::readLog();
    ASSERT_EQ(read.bins.size(), 2u);
    for (const ember::MeshBin& bin : read.bins) {
        // The bin's range is exactly the vertices its indices use.
        uint32_t lo = UINT32_MAX, hi = 0;
        for (uint32_t i = bin.firstIndex; i < bin.firstIndex + bin.indexCount; ++i) {
            const uint32_t v = read.indices[2 * i] | uint32_t(read.indices[2 * i + 1]) << 8;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_EQ(bin.minIndex, lo);
        EXPECT_EQ(bin.maxIndex, hi);
        EXPECT_EQ(bin.primitiveType, 4u);
    }
    // Past 65535 vertices the indices are 32-bit.
    MeshBuilder big;
    big.add(qmgen::SdfSculpt::mesh(qmgen::Sdf::sphere({0, 0, 0}, 1.0f), {-1.1f, -1.1f, -1.1f},
                                   {1.1f, 1.1f, 1.1f}, 0.012f));
    ember::RawMeshData bigData;
    ASSERT_TRUE(big.build(bigData));
    EXPECT_GT(bigData.vertexCount, 65535u);
    EXPECT_EQ(bigData.indexSize, 4);
    // An empty part is refused.
    MeshBuilder empty;
    empty.beginPart("nothing");
    EXPECT_FALSE(empty.build(bigData));
}

TEST(MeshBuilder, OptimisingImprovesTheVertexCache) {
    // A grid whose triangles come in a scattered order.
    MeshSurface grid;
    const int n = 60;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            qmgen::MeshVertex v;
            v.position = Vec3(float(x), 0, float(y));
            grid.vertices.push_back(v);
        }
    std::vector<std::array<uint32_t, 3>> tris;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const uint32_t a = uint32_t(y * (n + 1) + x);
            tris.push_back({a, a + uint32_t(n) + 1, a + 1});
            tris.push_back({a + 1, a + uint32_t(n) + 1, a + uint32_t(n) + 2});
        }
    for (size_t i = 0; i < tris.size(); ++i) std::swap(tris[i], tris[(i * 7919) % tris.size()]);
    for (const auto& t : tris) grid.indices.insert(grid.indices.end(), t.begin(), t.end());
    const float before =
        meshopt_analyzeVertexCache(grid.indices.data(), grid.indices.size(), grid.vertices.size(), 16, 0, 0)
            .acmr;
    MeshBuilder::optimize(grid);
    const float after =
        meshopt_analyzeVertexCache(grid.indices.data(), grid.indices.size(), grid.vertices.size(), 16, 0, 0)
            .acmr;
    EXPECT_LT(after, 0.8f * before);
    EXPECT_LT(after, 1.0f);
    // Fetch order: vertices are stored in the order the triangles first use them.
    uint32_t next = 0;
    for (uint32_t i : grid.indices) {
        EXPECT_LE(i, next);
        if (i == next) ++next;
    }
}

TEST(MeshBuilder, LeadingPartIsLaidOutIdenticallyInTwoMeshes) {
    // The impostor contract: the same part, first in two different meshes,
    // gives the same bin and the same vertex and index bytes in both.
    const MeshSurface shared = Primitives::bevelledBox({0.3f, 0.1f, 0.2f}, 0.02f, 3);
    MeshBuilder walker, road;
    for (int k = 0; k < 3; ++k) {
        walker.beginPart("w" + std::to_string(k));
        walker.add(Primitives::lathe({{0, 0}, {0.1f + k * 0.05f, 0}, {0, 0.5f}}, 12 + k));
        road.beginPart("r" + std::to_string(k));
        road.add(Primitives::bevelledBox({1.0f + k, 0.1f, 1.0f}, 0.01f, 2));
    }
    walker.beginPart("road_orig");
    walker.add(shared);
    road.beginPart("road_orig");
    road.add(shared);
    walker.setLeading(3);
    road.setLeading(3);
    ember::RawMeshData w, r;
    ASSERT_TRUE(walker.build(w));
    ASSERT_TRUE(road.build(r));
    const ember::MeshBin &bw = w.bins[3], &br = r.bins[3];
    EXPECT_EQ(bw.firstIndex, 0u);
    EXPECT_EQ(bw.firstIndex, br.firstIndex);
    EXPECT_EQ(bw.indexCount, br.indexCount);
    EXPECT_EQ(bw.minIndex, br.minIndex);
    EXPECT_EQ(bw.maxIndex, br.maxIndex);
    ASSERT_EQ(w.indexSize, r.indexSize);
    EXPECT_TRUE(
        std::equal(w.indices.begin(), w.indices.begin() + bw.indexCount * w.indexSize, r.indices.begin()));
    const size_t vertexBytes = size_t(bw.maxIndex + 1) * 48;
    EXPECT_TRUE(std::equal(w.vertices.begin(), w.vertices.begin() + vertexBytes, r.vertices.begin()));
}

TEST(MeshBuilder, IndexSizeFollowsTheVerticesUnlessFixed) {
    // A small mesh and a large one leading with the same part only share its
    // bytes when both use the same index size.
    MeshBuilder small, large;
    small.add(Primitives::bevelledBox({0.3f, 0.1f, 0.2f}, 0.02f, 3));
    large.add(Primitives::bevelledBox({0.3f, 0.1f, 0.2f}, 0.02f, 3));
    for (int k = 0; k < 40; ++k) large.add(Primitives::lathe({{0, 0}, {0.5f, 0}, {0, 1.0f}}, 1000));
    ember::RawMeshData s, l;
    ASSERT_TRUE(small.build(s));
    ASSERT_TRUE(large.build(l));
    ASSERT_GT(l.vertexCount, 65535u);
    EXPECT_EQ(s.indexSize, 2);
    EXPECT_EQ(l.indexSize, 4);
    small.setIndexSize(4);
    ASSERT_TRUE(small.build(s));
    EXPECT_EQ(s.indexSize, 4);
    EXPECT_EQ(s.indices.size(), size_t(s.indexCount) * 4);
    // The values survive the wider layout.
    uint32_t largest = 0;
    for (size_t i = 0; i < s.indices.size(); i += 4) {
        const uint32_t v = uint32_t(s.indices[i]) | uint32_t(s.indices[i + 1]) << 8 |
                           uint32_t(s.indices[i + 2]) << 16 | uint32_t(s.indices[i + 3]) << 24;
        largest = std::max(largest, v);
    }
    EXPECT_EQ(largest, s.vertexCount - 1);
    // Sixteen bits cannot address the large one: refused, not truncated.
    large.setIndexSize(2);
    EXPECT_FALSE(large.build(l));
}

}  // namespace
