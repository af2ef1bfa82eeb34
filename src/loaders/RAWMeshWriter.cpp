/*
 * Writes RawMeshData in the layout RAWMeshLoader reads: mesh header, then the vertex, index and
 * index-bin blocks, then a skinning block when data.skinned is set. Vertex and index byte sizes
 * are checked against their counts before anything is written, so a mismatch leaves the stream
 * untouched. Write failures are detected once, after all output.
 */
#include "loaders/RAWMeshWriter.h"

#include <algorithm>
#include <cstring>

#include "core/LittleEndian.h"
#include "core/Logger.h"

namespace ember {

namespace {

// The mesh header and the vertex, index and index-bin blocks open alike: the
// tag, the format version and a 16-bit field of the block's own.
void blockHeader(std::ostream& out, const char* tag, uint16_t field) {
    out.write(tag, 4);
    le::write16(out, RAWMeshLoader::Version);
    le::write16(out, field);
}

}  // namespace

bool RAWMeshWriter::write(std::ostream& out, const RawMeshData& data) {
    std::vector<AttributeSlot> slots;
    const int32_t stride = RAWMeshLoader::vertexLayout(data.flags, slots);
    // The stride comes from the same vertexLayout the loader uses, so the sizes checked here are
    // the ones the loader will read.
    if (stride == 0 || data.vertices.size() != size_t(data.vertexCount) * size_t(stride)) {
        Logger::instance().writeLine("RAWMeshWriter::write() vertex data does not match its count");
        return false;
    }
    if ((data.indexSize != 2 && data.indexSize != 4) ||
        data.indices.size() != size_t(data.indexCount) * size_t(data.indexSize)) {
        Logger::instance().writeLine("RAWMeshWriter::write() index data does not match its count");
        return false;
    }
    blockHeader(out, "RMSH", 0);
    blockHeader(out, "VTXA", 0);
    // HasSkinning follows data.skinned, so the loader's flag test agrees with whether a SKIN block
    // follows.
    le::write32(out, data.flags | (data.skinned ? RAWMeshLoader::HasSkinning : 0u));
    le::write32(out, data.vertexCount);
    out.write(reinterpret_cast<const char*>(data.vertices.data()), std::streamsize(data.vertices.size()));
    // The index size goes into the 16-bit field the loader reads at offset 6.
    blockHeader(out, "IDX ", uint16_t(data.indexSize));
    le::write32(out, data.indexCount);
    out.write(reinterpret_cast<const char*>(data.indices.data()), std::streamsize(data.indices.size()));
    blockHeader(out, "IBIN", 0);
    le::write32(out, uint32_t(data.bins.size()));
    for (const MeshBin& bin : data.bins) {
        le::write32(out, bin.firstIndex);
        le::write32(out, bin.reserved);
        le::write32(out, bin.indexCount);
        le::write32(out, bin.minIndex);
        le::write32(out, bin.maxIndex);
        le::write32(out, bin.primitiveType);
    }
    if (data.skinned) {
        // Written by hand because this header's version is 32 bits wide.
        out.write("SKIN", 4);
        le::write32(out, RAWMeshLoader::Version);
        le::write32(out, uint32_t(data.boneNames.size()));
        le::write32(out, uint32_t(data.skinEntries.size()));
        for (const std::string& name : data.boneNames) {
            char bytes[RAWMeshLoader::BoneNameBytes] = {};
            // At most BoneNameBytes - 1 bytes are copied, so each name keeps a zero terminator;
            // longer names are cut.
            std::memcpy(bytes, name.data(), std::min(name.size(), sizeof(bytes) - 1));
            out.write(bytes, sizeof(bytes));
        }
        for (const SkinEntry& e : data.skinEntries) {
            le::write32(out, e.first);
            le::write32(out, e.second);
            le::writeFloat(out, e.weight);
        }
    }
    // Stream failure is sticky, so one check here covers every write above.
    if (!out) {
        Logger::instance().writeLine("RAWMeshWriter::write() stream failed");
        return false;
    }
    return true;
}

}  // namespace ember
