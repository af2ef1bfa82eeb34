// The Tunnel's two meshes:
//
// - "walker" (models/walker.rmzh): the two walkers' pieces, seven each, and
//   part 3, the street's mirror image, which the road draws through the
//   walkers' scene item for it;
// - "road" (models/road.rmzh): the street's parts (TunnelStreet), part 3
//   the same mirror image.
//
// Both lead with part 3 and use 32-bit indices, so that part is the same
// bytes in both files and the road's vertex array draws the walker item's
// bin exactly.
//
// - "street-glow" (models/street-glow.rmzh): what of the street shines by
//   its own light (lit windows, shop fronts, lamps), placed in the world, one
//   part; the Tunnel adds it to the lit picture over the same surfaces.
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "Generator.h"
#include "MeshBuilder.h"
#include "TunnelFigures.h"
#include "TunnelStreet.h"

namespace qmgen {
namespace {

bool writeTunnelMeshes(const std::string& dataDir) {
    const TunnelStreet street;
    const int partCount = static_cast<int>(street.partPlan().size());
    // Every part is built by a task of its own; the results are added in part
    // order, so the files do not depend on which task finishes first.
    std::vector<std::future<MeshSurface>> roadParts;
    std::vector<MeshSurface> glows(static_cast<size_t>(partCount));
    for (int k = 0; k < partCount; ++k) {
        MeshSurface* glow = &glows[static_cast<size_t>(k)];
        roadParts.push_back(
            std::async(std::launch::async, [&street, k, glow] { return street.build(k, glow); }));
    }
    std::vector<std::future<MeshSurface>> pieces;
    for (int w = 0; w < 2; ++w)
        for (int k = 0; k < TunnelFigures::PieceCount; ++k)
            pieces.push_back(
                std::async(std::launch::async, [w, k] { return TunnelFigures::pieceMesh(w, k); }));

    MeshBuilder road;
    MeshSurface mirror;
    size_t roadTriangles = 0;
    for (int k = 0; k < partCount; ++k) {
        MeshSurface part = roadParts[static_cast<size_t>(k)].get();
        if (k == TunnelStreet::ReflectionPart) mirror = part;
        roadTriangles += part.triangleCount();
        road.beginPart(street.partPlan()[static_cast<size_t>(k)].label);
        road.add(part);
    }
    MeshSurface glowing;
    for (int k = 0; k < partCount; ++k)
        for (const ember::Mat4& frame : street.framesOf(k)) {
            MeshSurface placed = glows[static_cast<size_t>(k)];
            placed.transform(frame);
            glowing.append(placed);
        }
    MeshBuilder glow;
    glow.beginPart("glow");
    glow.add(glowing);
    glow.setIndexSize(4);

    MeshBuilder walker;
    std::vector<MeshSurface> built;
    for (auto& f : pieces) built.push_back(f.get());
    const int walkerParts = 2 * TunnelFigures::PieceCount + 1;
    size_t figureTriangles = 0;
    for (int p = 0; p < walkerParts; ++p) {
        if (p == TunnelStreet::ReflectionPart) {
            walker.beginPart("road_orig");
            walker.add(mirror);
            continue;
        }
        for (int w = 0; w < 2; ++w)
            for (int k = 0; k < TunnelFigures::PieceCount; ++k)
                if (TunnelFigures::part(w, k) == p) {
                    const MeshSurface& piece = built[static_cast<size_t>(w * TunnelFigures::PieceCount + k)];
                    figureTriangles += piece.triangleCount();
                    walker.beginPart(std::string(w == 0 ? "a-" : "b-") + std::to_string(k));
                    walker.add(piece);
                }
    }
    std::printf(
        "tunnel-meshes: road %zu triangles in %d parts (mirror %zu), walkers %zu triangles, "
        "glow %zu triangles\n",
        roadTriangles, partCount, mirror.triangleCount(), figureTriangles, glowing.triangleCount());
    for (MeshBuilder* m : {&road, &walker}) {
        m->setLeading(TunnelStreet::ReflectionPart);
        m->setIndexSize(4);
    }
    return road.write(dataDir + "/models/road.rmzh") && walker.write(dataDir + "/models/walker.rmzh") &&
           glow.write(dataDir + "/models/street-glow.rmzh");
}

}  // namespace

QM_CONTENT_GENERATOR("tunnel-meshes", writeTunnelMeshes);

}  // namespace qmgen
