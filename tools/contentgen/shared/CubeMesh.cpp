// The cube mesh of the Intro and the voxel cubes, "cubes": a unit cube
// (-0.5 .. 0.5), twelve triangles, each face a full 0..1 texture square with
// its tangent. Thousands are drawn a frame (and the voxel cubes again into
// every shadow map), so the rounded edges that catch the light are no
// geometry: the cube textures' normal maps tilt toward every border (see
// CubeTextures and MaterialTextures::cubePanel).
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "Generator.h"
#include "MeshBuilder.h"
#include "MeshSurface.h"
#include "core/Math.h"

namespace qmgen {
namespace {

using ember::Vec3;

struct Vertex {
    Vec3 position, normal;
    float tangent[4];
    float uv[2];
};

bool writeCubes(const std::string& dataDir) {
    // Face normal, tangent (direction of u) and bitangent (direction of v), with t x b = n.
    const Vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    for (int f = 0; f < 6; ++f) {
        const Vec3 n = faces[f][0], t = faces[f][1], b = faces[f][2];
        for (int c = 0; c < 4; ++c) {
            const float su = (c == 1 || c == 2) ? 1.0f : -1.0f;
            const float sv = (c >= 2) ? 1.0f : -1.0f;
            Vertex v;
            v.position = (n + t * su + b * sv) * 0.5f;
            v.normal = n;
            v.tangent[0] = t.x;
            v.tangent[1] = t.y;
            v.tangent[2] = t.z;
            v.tangent[3] = 1.0f;
            // u along the tangent, v along the bitangent (n x t), as the
            // normal maps' slopes are written.
            v.uv[0] = 0.5f + su * 0.5f;
            v.uv[1] = 0.5f + sv * 0.5f;
            vertices.push_back(v);
        }
        const uint32_t base = uint32_t(4 * f);
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    }
    // Through the mesh builder: meshoptimizer orders the triangles for the
    // vertex cache and the vertices for fetching, like every mesh of the demo.
    MeshSurface surface;
    for (const Vertex& v : vertices) {
        MeshVertex m;
        m.position = v.position;
        m.normal = v.normal;
        m.tangent = ember::Vec4(v.tangent[0], v.tangent[1], v.tangent[2], v.tangent[3]);
        m.uv = ember::Vec2(v.uv[0], v.uv[1]);
        surface.vertices.push_back(m);
    }
    surface.indices = indices;
    MeshBuilder mesh;
    mesh.beginPart("cube");
    mesh.add(surface);
    if (!mesh.write(dataDir + "/models/cubes.rmsh")) {
        std::fprintf(stderr, "cubes: cannot write %s/models/cubes.rmsh\n", dataDir.c_str());
        return false;
    }
    return true;
}

}  // namespace

QM_CONTENT_GENERATOR("cubes", writeCubes);

}  // namespace qmgen
