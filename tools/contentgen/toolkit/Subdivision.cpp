// The only translation unit that includes OpenMesh.
#include "Subdivision.h"

#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Subdivider/Uniform/CatmullClarkT.hh>
#include <cstdio>
#include <map>

namespace qmgen {

using ember::Vec3;

namespace {
using PolyMesh = OpenMesh::PolyMesh_ArrayKernelT<>;
}

// Builds an OpenMesh poly mesh from the cage, subdivides it in place, then copies it out as
// triangles. Any bad face index or rejected face returns an empty surface at once, so the caller
// never gets a partial mesh.
MeshSurface Subdivision::catmullClark(const Cage& cage, int levels) {
    MeshSurface out;
    PolyMesh mesh;
    std::vector<PolyMesh::VertexHandle> handles;
    for (const Vec3& p : cage.points) handles.push_back(mesh.add_vertex(PolyMesh::Point(p.x, p.y, p.z)));
    for (const std::vector<uint32_t>& f : cage.faces) {
        std::vector<PolyMesh::VertexHandle> face;
        for (uint32_t i : f) {
            // Face indices are checked against the points actually added, before any face goes
            // into the mesh.
            if (i >= handles.size()) {
                std::fprintf(stderr, "Subdivision: a face names point %u of %zu\n", i, handles.size());
                return out;
            }
            face.push_back(handles[i]);
        }
        // add_face hands back an invalid handle when it refuses a face, for example one whose
        // winding clashes with a neighbour's.
        if (!mesh.add_face(face).is_valid()) {
            std::fprintf(stderr, "Subdivision: the cage is not a manifold (a face could not be added)\n");
            return out;
        }
    }
    OpenMesh::Subdivider::Uniform::CatmullClarkT<PolyMesh> subdivider;
    subdivider.attach(mesh);
    subdivider(static_cast<size_t>(levels));
    subdivider.detach();
    // Normals are requested only after subdividing, so they describe the final surface. The vertex
    // normals are built from the face normals.
    mesh.request_face_normals();
    mesh.request_vertex_normals();
    mesh.update_normals();

    for (const PolyMesh::VertexHandle& v : mesh.vertices()) {
        MeshVertex mv;
        const PolyMesh::Point& p = mesh.point(v);
        const PolyMesh::Normal& n = mesh.normal(v);
        mv.position = Vec3(p[0], p[1], p[2]);
        mv.normal = Vec3(n[0], n[1], n[2]).normalized();
        out.vertices.push_back(mv);
    }
    // The output indices can use v.idx() directly because out.vertices was filled in OpenMesh's
    // vertex order. Each polygon is split as a fan from its first vertex: a quad [a, b, c, d]
    // becomes (a, b, c) and (a, c, d).
    for (const PolyMesh::FaceHandle& f : mesh.faces()) {
        std::vector<uint32_t> ring;
        for (const PolyMesh::VertexHandle& v : mesh.fv_range(f))
            ring.push_back(static_cast<uint32_t>(v.idx()));
        for (size_t k = 1; k + 1 < ring.size(); ++k)
            out.indices.insert(out.indices.end(), {ring[0], ring[k], ring[k + 1]});
    }
    return out;
}

// Grid points are shared through the map, so faces that meet along an edge reuse the same indices
// and the cage stays closed. Grid step i in 0..n maps to h.x * (2i / n - 1). For n = 2 that gives
// -h.x, 0 and +h.x.
Subdivision::Cage Subdivision::boxCage(const Vec3& h, int n) {
    Cage cage;
    n = n < 1 ? 1 : n;
    std::map<std::tuple<int, int, int>, uint32_t> ids;
    auto point = [&](int i, int j, int k) {
        const auto key = std::make_tuple(i, j, k);
        const auto found = ids.find(key);
        if (found != ids.end()) return found->second;
        cage.points.emplace_back(h.x * (2.0f * i / n - 1.0f), h.y * (2.0f * j / n - 1.0f),
                                 h.z * (2.0f * k / n - 1.0f));
        return ids[key] = static_cast<uint32_t>(cage.points.size() - 1);
    };
    // Each face's grid in (a, b) with the fixed axis at 0 or n; winding chosen
    // so a x b points outward.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b) {
                    // Puts the face's fixed axis at 0 or n and takes the other two axes in cyclic
                    // order from it.
                    auto at = [&](int u, int v) {
                        int c[3];
                        c[axis] = side * n;
                        c[(axis + 1) % 3] = u;
                        c[(axis + 2) % 3] = v;
                        return point(c[0], c[1], c[2]);
                    };
                    std::vector<uint32_t> f = {at(a, b), at(a + 1, b), at(a + 1, b + 1), at(a, b + 1)};
                    // Swapping corners 1 and 3 reverses the winding on the side at 0, so the face
                    // opposite faces outward too.
                    if (side == 0) std::swap(f[1], f[3]);
                    cage.faces.push_back(f);
                }
    return cage;
}

}  // namespace qmgen
