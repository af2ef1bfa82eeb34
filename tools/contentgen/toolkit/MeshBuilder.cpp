/*
 * Collects parts as MeshSurfaces and converts them into the engine's RawMeshData. beginPart and
 * add fill parts_ and labels_ side by side, and add always extends the last part begun. build
 * copies, checks and optimises each part, then concatenates the vertices and little-endian indices
 * in leading-first order while filling the bin with each part's own number. write encodes that
 * result in memory and hands the bytes to FileWriter.
 */
#include "MeshBuilder.h"

#include <meshoptimizer.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "FileWriter.h"
#include "loaders/RAWMeshWriter.h"

namespace qmgen {

using ember::RawMeshData;
using ember::RAWMeshLoader;

// The returned number is the new part's index in both parts_ and labels_, for example 0 for the
// first call.
int32_t MeshBuilder::beginPart(const std::string& label) {
    parts_.emplace_back();
    labels_.push_back(label);
    return partCount() - 1;
}

void MeshBuilder::add(const MeshSurface& surface, const ember::Mat4& transform) {
    if (parts_.empty()) beginPart("part");
    MeshSurface placed = surface;
    placed.transform(transform);
    parts_.back().append(placed);
}

void MeshBuilder::optimizeIndices(uint32_t* indices, size_t count, const float* positions, size_t vertexCount,
                                  size_t strideBytes) {
    meshopt_optimizeVertexCache(indices, indices, count, vertexCount);
    // The 1.05 threshold lets the overdraw pass worsen the vertex cache order by up to 5 %; both
    // passes work in place on the same index buffer.
    meshopt_optimizeOverdraw(indices, indices, count, positions, vertexCount, strideBytes, 1.05f);
}

void MeshBuilder::optimize(MeshSurface& s) {
    if (s.indices.empty()) return;
    optimizeIndices(s.indices.data(), s.indices.size(), &s.vertices[0].position.x, s.vertices.size(),
                    sizeof(MeshVertex));
    std::vector<MeshVertex> reordered(s.vertices.size());
    // Vertices are copied in order of first use and the indices are rewritten to match. The
    // returned count leaves out vertices no triangle references, and the resize drops them.
    const size_t used = meshopt_optimizeVertexFetch(reordered.data(), s.indices.data(), s.indices.size(),
                                                    s.vertices.data(), s.vertices.size(), sizeof(MeshVertex));
    reordered.resize(used);
    s.vertices.swap(reordered);
}

bool MeshBuilder::build(RawMeshData& out) const {
    static_assert(sizeof(MeshVertex) == 48, "the vertex record is the engine's 0x0F layout");
    out = RawMeshData();
    out.flags = RAWMeshLoader::HasPosition | RAWMeshLoader::HasNormal | RAWMeshLoader::HasTangent |
                RAWMeshLoader::HasTexCoord;
    out.stride = RAWMeshLoader::vertexLayout(out.flags, out.slots);
    std::vector<int32_t> order;
    // The default -1, or any other out-of-range value, leaves the plain order; leading 2 of 4
    // parts gives the order 2, 0, 1, 3.
    if (leading_ >= 0 && leading_ < partCount()) order.push_back(leading_);
    for (int32_t k = 0; k < partCount(); ++k)
        if (k != leading_) order.push_back(k);

    std::vector<MeshSurface> optimized(parts_.size());
    size_t vertexTotal = 0;
    for (int32_t k : order) {
        MeshSurface s = parts_[static_cast<size_t>(k)];
        if (s.indices.empty()) {
            std::fprintf(stderr, "MeshBuilder: part %d (%s) is empty\n", k,
                         labels_[static_cast<size_t>(k)].c_str());
            return false;
        }
        // Checked before optimising, since meshoptimizer would otherwise read past the vertex
        // array.
        for (uint32_t i : s.indices)
            if (i >= s.vertexCount()) {
                std::fprintf(stderr, "MeshBuilder: part %d has an index past its vertices\n", k);
                return false;
            }
        optimize(s);
        vertexTotal += s.vertices.size();
        optimized[static_cast<size_t>(k)] = std::move(s);
    }
    // Counted after optimisation, so dropped vertices do not count against the 16-bit limit.
    if (indexSize_ == 2 && vertexTotal > 65535) {
        std::fprintf(stderr, "MeshBuilder: %zu vertices do not fit 16-bit indices\n", vertexTotal);
        return false;
    }
    // Requests other than 2 or 4 fall back to the automatic choice, so 70000 vertices give 4
    // bytes.
    if (indexSize_ == 2 || indexSize_ == 4)
        out.indexSize = indexSize_;
    else
        out.indexSize = vertexTotal <= 65535 ? 2 : 4;
    out.bins.resize(parts_.size());
    uint32_t vertexBase = 0, indexBase = 0;
    for (int32_t k : order) {
        const MeshSurface& s = optimized[static_cast<size_t>(k)];
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(s.vertices.data());
        out.vertices.insert(out.vertices.end(), bytes, bytes + s.vertices.size() * sizeof(MeshVertex));
        for (uint32_t i : s.indices) {
            // Part indices are local, so each is shifted by the vertices of earlier parts and
            // stored low byte first: 0x1234 as 2 bytes becomes 0x34, 0x12.
            const uint32_t v = vertexBase + i;
            for (int b = 0; b < out.indexSize; ++b) out.indices.push_back(uint8_t(v >> (8 * b)));
        }
        // Bins follow part numbers while the data follows the order, so a leading part k still
        // fills bin k; firstIndex counts indices, not bytes.
        ember::MeshBin& bin = out.bins[static_cast<size_t>(k)];
        bin.firstIndex = indexBase;
        bin.indexCount = static_cast<uint32_t>(s.indices.size());
        bin.minIndex = vertexBase;
        bin.maxIndex = vertexBase + s.vertexCount() - 1;
        bin.primitiveType = 4;
        vertexBase += s.vertexCount();
        indexBase += bin.indexCount;
    }
    out.vertexCount = vertexBase;
    out.indexCount = indexBase;
    return true;
}

bool MeshBuilder::write(const std::string& path) const {
    RawMeshData data;
    if (!build(data)) {
        std::fprintf(stderr, "MeshBuilder: %s not written\n", path.c_str());
        return false;
    }
    std::ostringstream bytes;
    if (!ember::RAWMeshWriter::write(bytes, data)) {
        std::fprintf(stderr, "MeshBuilder: cannot encode %s\n", path.c_str());
        return false;
    }
    return FileWriter::write(path, bytes.str(), FileWriter::bySuffix(path, ".rmzh"));
}

}  // namespace qmgen
