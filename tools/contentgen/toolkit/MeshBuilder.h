#pragma once
// Builds a multi-part mesh in the engine's format. Part k is mesh bin k, the
// one a scene's object layer k + 1 draws (LoadObjectLayer k+1 ...). Every
// vertex carries position, normal, tangent and texture coordinate (flags
// 0x0F, 48 bytes), as "deferred/geometry_dot3" reads them.
//
//     MeshBuilder mesh;
//     mesh.beginPart("table");                                    // bin 0, layer 1
//     mesh.add(Primitives::bevelledBox({0.8f, 0.03f, 0.45f}, 0.012f), Mat4::translation(0, 0.74f, 0));
//     mesh.beginPart("vase");                                     // bin 1, layer 2
//     mesh.add(Primitives::lathe(profile, 32));
//     mesh.write(dataDir + "/models/room.rmzh");                  // ".rmzh": gzip-compressed
//
// Writing optimises every part with meshoptimizer (vertex cache order, then
// overdraw within 5 % of that cache efficiency, then vertex fetch order), keeps
// each part's vertices in one contiguous range (so a bin's smallest and largest
// index are tight), and chooses 16-bit indices when the vertices fit.
//
// Two meshes that must draw the same part identically through one vertex
// array (Tunnel's impostors draw a "walker" bin while the "road" array is
// bound) lead with that part: setLeading(k) places part k's vertices and
// indices first in both files, so identical parts give identical bins. The
// index size follows each file's vertex count, so two such meshes also fix
// it to the same value with setIndexSize.
#include <cstdint>
#include <string>
#include <vector>

#include "MeshSurface.h"
#include "core/Math.h"
#include "loaders/RAWMeshLoader.h"

namespace qmgen {

class MeshBuilder {
public:
    // Starts part number partCount() (the next bin) and makes it current.
    int32_t beginPart(const std::string& label);
    // Adds surface, placed by transform, to the current part (starting part 0
    // if none was begun).
    void add(const MeshSurface& surface, const ember::Mat4& transform = ember::Mat4::identity());
    // Places part k first in the vertex and index data (see above).
    void setLeading(int32_t part) { leading_ = part; }
    // Bytes per index: 2 or 4, or 0 (the default) for 2 when the vertices
    // fit. build fails when 2 is asked for and they do not.
    void setIndexSize(int32_t bytes) { indexSize_ = bytes; }

    int32_t partCount() const { return static_cast<int32_t>(parts_.size()); }
    const MeshSurface& part(int32_t k) const { return parts_[static_cast<size_t>(k)]; }
    const std::string& label(int32_t k) const { return labels_[static_cast<size_t>(k)]; }

    // The optimised mesh data. False (one line on stderr) when a part is
    // empty, an index would not address a vertex, or the vertices do not fit
    // the index size asked for.
    bool build(ember::RawMeshData& out) const;
    // build(), then writes it through the engine's RAWMeshWriter; a path
    // ending in ".rmzh" is gzip-compressed. Creates the directory.
    bool write(const std::string& path) const;

    // Optimises one triangle list in place with meshoptimizer: vertex cache,
    // overdraw, then vertex fetch (the vertices are reordered to first use).
    static void optimize(MeshSurface& surface);
    // The same for raw interleaved data of one bin: cache and overdraw order
    // of the indices of [first, first + count), positions read at offset 0.
    static void optimizeIndices(uint32_t* indices, size_t count, const float* positions, size_t vertexCount,
                                size_t strideBytes);

private:
    std::vector<MeshSurface> parts_;
    std::vector<std::string> labels_;
    int32_t leading_ = -1;
    int32_t indexSize_ = 0;
};

}  // namespace qmgen
