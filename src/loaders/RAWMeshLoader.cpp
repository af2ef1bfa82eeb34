/*
 * Reads the mesh file format into RawMeshData and turns it into GPU buffers or a CPU-side mesh.
 * readMeshData reads the blocks in a fixed order: mesh header, vertex attributes, indices, index
 * bins, and skinning only when the vertex flags carry HasSkinning. Each block opens with a tagged,
 * versioned header, and reading stops at the first failure after a log line. Counts are bounded
 * before data is read, and each index and bin is checked against the vertex and index counts.
 * createMesh uploads and releases the byte data, while loadSoftwareMesh keeps it and adds
 * per-triangle planes.
 */
#include "loaders/RAWMeshLoader.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "core/FileObserver.h"
#include "core/LittleEndian.h"
#include "core/Logger.h"
#include "core/OutOfMemory.h"
#include "loaders/gzstream.h"

namespace ember {

namespace {

// Total bytes of one block of vertex, index or skinning data.
constexpr uint64_t MaxBlockBytes = uint64_t(256) << 20;
// Large blocks are read in steps of this size, so a count that promises more
// than the file holds costs no more memory than the file itself.
constexpr size_t ReadStep = size_t(4) << 20;
// The fourteen GL primitive modes, points to triangle strip adjacency.
constexpr uint32_t PrimitiveTypeCount = 14;

// True only when exactly count bytes arrived; a zero count succeeds without touching the stream,
// so an empty block is never an error.
bool readExact(std::istream& in, void* out, size_t count) {
    if (count == 0) return true;
    in.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
    return static_cast<size_t>(in.gcount()) == count;
}

// Reads count bytes into out, growing it only as data actually arrives.
bool readBlock(std::istream& in, uint64_t count, std::vector<uint8_t>& out) {
    out.clear();
    while (out.size() < count) {
        // For count = 10 MiB the steps are 4, 4 and 2 MiB; a file that ends after 1 MiB fails in
        // the first step, having allocated only 4 MiB.
        const size_t step = static_cast<size_t>(std::min<uint64_t>(ReadStep, count - out.size()));
        const size_t at = out.size();
        out.resize(at + step);
        if (!readExact(in, out.data() + at, step)) {
            // Clearing and shrinking releases what was read, so a failed block leaves out empty
            // and holding no memory.
            out.clear();
            out.shrink_to_fit();
            return false;
        }
    }
    return true;
}

// Always returns false, so a failing reader can end with return truncated(...).
bool truncated(const char* where) {
    Logger::instance().writeFormatted("Unexpected end of mesh file in %s", where);
    return false;
}

// Position just after the header that was read, narrowed to int for the %d in the log line.
int streamPosition(std::istream& in) {
    return static_cast<int>(static_cast<std::streamoff>(in.tellg()));
}

// Exactly four bytes are compared, so "IDX " matches only with its trailing space.
bool checkTag(const uint8_t* header, const char* tag) {
    return std::memcmp(header, tag, 4) == 0;
}

// The index at position i of packed little-endian indices of indexSize bytes.
uint32_t indexAt(const std::vector<uint8_t>& indices, uint32_t i, int32_t indexSize) {
    // Precondition: i is below the number of stored indices. Any size other than 2 reads 32 bits;
    // with indexSize 2 and i = 3, bytes 6 and 7 are read.
    const uint8_t* p = indices.data() + size_t(i) * size_t(indexSize);
    return indexSize == 2 ? le::load16(p) : le::load32(p);
}

// How a block of the file opens: its tag, the size of its header, the name
// the log lines give it, whether a wrong tag is reported with the stream
// position, and whether its version field is 32 bits wide instead of 16.
struct BlockHeader {
    const char* tag;
    size_t size;
    const char* name;
    // Set only for the index-bin and skinning headers.
    bool reportPosition;
    // Only the skinning header has a 32-bit version; the others keep a 16-bit field of their own
    // at offset 6.
    bool wideVersion;
};

// Mesh header: tag, version and field, 8 bytes. Vertex header adds flags at 8 and count at 12.
// Index and bin headers add a count at 8. Skinning holds version, bone count and entry count.
constexpr BlockHeader kMeshHeader{"RMSH", 8, "mesh header", false, false};
constexpr BlockHeader kVertexHeader{"VTXA", 16, "vertex attrib header", false, false};
constexpr BlockHeader kIndexHeader{"IDX ", 12, "index header", false, false};
constexpr BlockHeader kBinHeader{"IBIN", 12, "index-bin header", true, false};
constexpr BlockHeader kSkinHeader{"SKIN", 16, "skinning header", true, true};

// Reads the header of block into header (at least block.size bytes) and
// checks its tag and version; false after the block's log line.
bool readBlockHeader(std::istream& in, const BlockHeader& block, uint8_t* header) {
    Logger& log = Logger::instance();
    if (!readExact(in, header, block.size)) return truncated(block.name);
    if (!checkTag(header, block.tag)) {
        if (block.reportPosition)
            log.writeFormatted("Invalid %s at pos %d", block.name, streamPosition(in));
        else
            log.writeFormatted("Invalid %s", block.name);
        return false;
    }
    // The version sits at offset 4 in both widths.
    const uint32_t version = block.wideVersion ? le::load32(header + 4) : le::load16(header + 4);
    // Only the single RAWMeshLoader::Version is accepted.
    if (version != RAWMeshLoader::Version) {
        log.writeFormatted("Invalid %s version", block.name);
        return false;
    }
    return true;
}

// A count of a block's entries within limit; otherwise false after the log
// line naming what is counted.
bool withinLimit(uint32_t count, uint64_t limit, const char* what) {
    // A count equal to the limit is still accepted.
    if (count <= limit) return true;
    Logger::instance().writeFormatted("Invalid %s count %u", what, count);
    return false;
}

bool readVertices(std::istream& in, RawMeshData& data) {
    uint8_t header[16];
    if (!readBlockHeader(in, kVertexHeader, header)) return false;
    // Only the low byte of the flags word at offset 8 is read, so only flag bits within that byte
    // take effect.
    data.flags = header[8];
    data.vertexCount = le::load32(header + 12);
    // Also fills data.slots with each attribute's offset and component count.
    data.stride = RAWMeshLoader::vertexLayout(data.flags, data.slots);
    data.skinned = (data.flags & RAWMeshLoader::HasSkinning) != 0;
    Logger& log = Logger::instance();
    if (data.stride == 0) {
        log.writeFormatted("Invalid vertex attrib flags 0x%02x (no attributes)", data.flags);
        return false;
    }
    // At most as many entries as the block's byte limit holds.
    const uint64_t vertexLimit =
        std::min<uint64_t>(RAWMeshLoader::MaxVertexCount, MaxBlockBytes / data.stride);
    if (!withinLimit(data.vertexCount, vertexLimit, "vertex")) return false;
    // The count is at most MaxBlockBytes / stride, so this 64-bit product stays within 256 MiB.
    if (!readBlock(in, uint64_t(data.vertexCount) * uint64_t(data.stride), data.vertices))
        return truncated("vertex data");
    return true;
}

bool readIndices(std::istream& in, RawMeshData& data) {
    uint8_t header[12];
    if (!readBlockHeader(in, kIndexHeader, header)) return false;
    // From the 16-bit field at offset 6, which the writer fills with the index size.
    const uint32_t indexSize = le::load16(header + 6);
    data.indexCount = le::load32(header + 8);
    Logger& log = Logger::instance();
    // Checked before the division below, which a zero size would otherwise turn into a divide by
    // zero.
    if (indexSize != 2 && indexSize != 4) {
        log.writeFormatted("Invalid index size %u", indexSize);
        return false;
    }
    data.indexSize = static_cast<int32_t>(indexSize);
    const uint64_t indexLimit = std::min<uint64_t>(RAWMeshLoader::MaxIndexCount, MaxBlockBytes / indexSize);
    if (!withinLimit(data.indexCount, indexLimit, "index")) return false;
    if (!readBlock(in, uint64_t(data.indexCount) * indexSize, data.indices)) return truncated("index data");
    // An index past the vertex data would make the GPU read outside the buffer.
    for (uint32_t i = 0; i < data.indexCount; ++i) {
        const uint32_t index = indexAt(data.indices, i, data.indexSize);
        if (index >= data.vertexCount) {
            log.writeFormatted("Index %u at position %u addresses no vertex (%u vertices)", index, i,
                               data.vertexCount);
            return false;
        }
    }
    return true;
}

// A bin lies inside the index data, its vertex range is ordered and inside
// the vertex data, and its primitive is one GL draws.
bool binFits(const MeshBin& bin, const RawMeshData& data) {
    // The sum is taken in 64 bits: firstIndex 0xFFFFFFFF with count 2 would wrap to 1 in 32 bits
    // and pass. An empty bin may name any maxIndex, but minIndex must still not exceed it.
    return uint64_t(bin.firstIndex) + bin.indexCount <= data.indexCount && bin.minIndex <= bin.maxIndex &&
           (bin.indexCount == 0 || bin.maxIndex < data.vertexCount) && bin.primitiveType < PrimitiveTypeCount;
}

bool readBins(std::istream& in, RawMeshData& data) {
    uint8_t header[12];
    if (!readBlockHeader(in, kBinHeader, header)) return false;
    const uint32_t binCount = le::load32(header + 8);
    Logger& log = Logger::instance();
    if (!withinLimit(binCount, RAWMeshLoader::MaxBinCount, "index-bin")) return false;
    std::vector<uint8_t> records;
    // Each record is 24 bytes: six 32-bit fields in the order the writer emits them, with the
    // reserved word second.
    if (!readBlock(in, uint64_t(binCount) * 24, records)) return truncated("index-bins");
    data.bins.resize(binCount);
    for (uint32_t b = 0; b < binCount; ++b) {
        const uint8_t* p = records.data() + size_t(b) * 24;
        MeshBin& bin = data.bins[b];
        bin = MeshBin{le::load32(p),      le::load32(p + 4),  le::load32(p + 8),
                      le::load32(p + 12), le::load32(p + 16), le::load32(p + 20)};
        if (!binFits(bin, data)) {
            log.writeFormatted("Invalid index-bin %u (first %u, count %u, range %u..%u, primitive %u)", b,
                               bin.firstIndex, bin.indexCount, bin.minIndex, bin.maxIndex, bin.primitiveType);
            return false;
        }
    }
    return true;
}

bool readSkinning(std::istream& in, RawMeshData& data) {
    uint8_t header[16];
    if (!readBlockHeader(in, kSkinHeader, header)) return false;
    const uint32_t boneCount = le::load32(header + 8);
    const uint32_t entryCount = le::load32(header + 12);
    if (!withinLimit(boneCount, RAWMeshLoader::MaxBoneCount, "skinning bone") ||
        !withinLimit(entryCount, RAWMeshLoader::MaxSkinEntryCount, "skinning entry"))
        return false;
    const size_t nameBytes = RAWMeshLoader::BoneNameBytes;
    std::vector<uint8_t> block;
    // Names take BoneNameBytes each. The same buffer is refilled for the entries, since the names
    // are copied out first.
    if (!readBlock(in, uint64_t(boneCount) * nameBytes, block)) return truncated("bone names");
    data.boneNames.reserve(boneCount);
    for (uint32_t i = 0; i < boneCount; ++i) {
        const char* name = reinterpret_cast<const char*>(block.data() + size_t(i) * nameBytes);
        // The name ends at the first zero byte within its 128 bytes, or at their end.
        data.boneNames.emplace_back(name, strnlen(name, nameBytes));
    }
    // Each entry is 12 bytes: two 32-bit values, then a float weight.
    if (!readBlock(in, uint64_t(entryCount) * 12, block)) return truncated("skinning entries");
    data.skinEntries.resize(entryCount);
    for (uint32_t i = 0; i < entryCount; ++i) {
        const uint8_t* p = block.data() + size_t(i) * 12;
        data.skinEntries[i] = SkinEntry{le::load32(p), le::load32(p + 4), le::loadFloat(p + 8)};
    }
    return true;
}

}  // namespace

// Attributes are laid out in this fixed order, whatever the bit order. Position, TexCoord and
// Color get offsets 0, 12 and 20 and stride 24. Bits outside the five, such as HasSkinning, add
// nothing, and a result of 0 means no attribute.
int32_t RAWMeshLoader::vertexLayout(uint32_t flags, std::vector<AttributeSlot>& slots) {
    struct Attribute {
        uint32_t bit;
        AttributeSemantic semantic;
        int32_t bytes;
        int32_t components;
    };
    static const Attribute attributes[] = {
        {HasPosition, AttributeSemantic::Position, 12, 3}, {HasNormal, AttributeSemantic::Normal, 12, 3},
        {HasTangent, AttributeSemantic::Tangent, 16, 4},   {HasTexCoord, AttributeSemantic::TexCoord, 8, 2},
        {HasColor, AttributeSemantic::Color, 4, 4},
    };
    // Cleared so a reused vector holds only this layout.
    slots.clear();
    int32_t stride = 0;
    for (const Attribute& attribute : attributes) {
        if ((flags & attribute.bit) == 0) continue;
        AttributeSlot slot;
        slot.semantic = attribute.semantic;
        slot.offset = stride;
        slot.components = attribute.components;
        slots.push_back(slot);
        stride += attribute.bytes;
    }
    return stride;
}

bool RAWMeshLoader::readMeshData(std::istream& in, RawMeshData& data) {
    return guardAllocations("RAWMeshLoader::readMeshData", false, [&]() -> bool {
        // Reset first, so nothing from an earlier parse survives into this one.
        data = RawMeshData();
        // The blocks follow in this order; skinning only where the vertex flags announce it.
        uint8_t header[8];
        // The && chain stops at the first failing block; later blocks are then not read.
        return readBlockHeader(in, kMeshHeader, header) && readVertices(in, data) && readIndices(in, data) &&
               readBins(in, data) && (!data.skinned || readSkinning(in, data));
    });
}

// Consumes data: vertex and index bytes are freed after upload, and bins, bone names and skin
// entries are moved into the mesh, so data serves one mesh only.
Ref<Mesh> RAWMeshLoader::createMesh(RawMeshData& data) {
    Ref<VertexBuffer> vertexBuffer(new VertexBuffer);
    vertexBuffer->setStride(data.stride);
    for (const AttributeSlot& slot : data.slots)
        vertexBuffer->addAttribute(slot.semantic, slot.offset, slot.components);
    vertexBuffer->create();
    vertexBuffer->bind();
    vertexBuffer->bufferData(BufferUsage::StaticDraw, static_cast<GLsizeiptr>(data.vertices.size()),
                             data.vertices.empty() ? nullptr : data.vertices.data());
    vertexBuffer->unbind();
    // Swapping with an empty vector frees the storage, which clear() would keep.
    std::vector<uint8_t>().swap(data.vertices);

    Ref<IndexBuffer> indexBuffer(new IndexBuffer);
    indexBuffer->setIndexSize(data.indexSize);
    indexBuffer->create();
    indexBuffer->bind();
    indexBuffer->bufferData(BufferUsage::StaticDraw, static_cast<GLsizeiptr>(data.indices.size()),
                            data.indices.empty() ? nullptr : data.indices.data());
    indexBuffer->unbind();
    std::vector<uint8_t>().swap(data.indices);

    Ref<Mesh> mesh(new Mesh(vertexBuffer, indexBuffer, std::move(data.bins)));
    // vertexCount and indexCount are plain fields, still valid after the moves above.
    mesh->setCounts(data.vertexCount, data.indexCount);
    mesh->boneNames() = std::move(data.boneNames);
    mesh->skinEntries() = std::move(data.skinEntries);
    return mesh;
}

Ref<Mesh> RAWMeshLoader::loadMeshFromStream(std::istream& in) {
    RawMeshData data;
    if (!readMeshData(in, data)) return Ref<Mesh>();
    return createMesh(data);
}

namespace {

// Opens path as the loader does: through zlib when it names a compressed mesh.
template <class Fn>
auto withMeshStream(const std::string& path, Fn&& fn) {
    // Matches ".rmzh" anywhere in the path, not only as its suffix; FileObserver is notified only
    // for uncompressed files.
    if (path.find(".rmzh") != std::string::npos) {
        gzifstream in(path.c_str());
        // The open flag lets fn decide what a failed open yields; both branches must return the
        // same type.
        return fn(static_cast<std::istream&>(in), !in.fail());
    }
    std::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
    if (in.is_open()) FileObserver::notify(path.c_str());
    return fn(static_cast<std::istream&>(in), in.is_open() && !in.fail());
}

}  // namespace

Ref<Mesh> RAWMeshLoader::loadMesh(const std::string& path) {
    return guardAllocations("RAWMeshLoader::loadMesh", Ref<Mesh>(), [&]() -> Ref<Mesh> {
        // A file that does not open yields a null mesh, with no log line of its own here.
        return withMeshStream(path, [this](std::istream& in, bool open) {
            return open ? loadMeshFromStream(in) : Ref<Mesh>();
        });
    });
}

Ref<SoftwareMesh> RAWMeshLoader::loadSoftwareMesh(const std::string& path) {
    return guardAllocations(
        "RAWMeshLoader::loadSoftwareMesh", Ref<SoftwareMesh>(), [&]() -> Ref<SoftwareMesh> {
            RawMeshData data;
            const bool ok = withMeshStream(
                path, [&data](std::istream& in, bool open) { return open && readMeshData(in, data); });
            if (!ok) return Ref<SoftwareMesh>();

            Ref<SoftwareMesh> mesh(new SoftwareMesh);
            mesh->stride = data.stride;
            mesh->vertexCount = data.vertexCount;
            mesh->slots = data.slots;
            mesh->vertices = std::move(data.vertices);
            // Indices are widened to 32 bits whatever their size in the file.
            mesh->indices.resize(data.indexCount);
            for (uint32_t i = 0; i < data.indexCount; ++i)
                mesh->indices[i] = indexAt(data.indices, i, data.indexSize);
            mesh->bins = std::move(data.bins);
            // Without positions, no triangle planes are built.
            if (data.flags & HasPosition) {
                for (const MeshBin& bin : mesh->bins) {
                    // Only bins drawn as GL triangles (mode 4) produce triangles.
                    if (bin.primitiveType != 4) continue;
                    // Trailing indices that do not form a whole triangle are skipped: a count of 7
                    // gives triangles at 0 and 3 and ignores index 6.
                    for (uint32_t t = 0; t + 3 <= bin.indexCount; t += 3) {
                        SoftwareMesh::Triangle triangle;
                        // binFits guaranteed firstIndex + indexCount stays within indexCount, so
                        // these reads are in range.
                        for (int k = 0; k < 3; ++k) triangle.index[k] = mesh->indices[bin.firstIndex + t + k];
                        const Vec3 a = mesh->position(triangle.index[0]);
                        const Vec3 b = mesh->position(triangle.index[1]);
                        const Vec3 c = mesh->position(triangle.index[2]);
                        // Plane of the triangle: a point p lies on it when normal.dot(p) +
                        // distance is 0, with distance taken through a.
                        triangle.normal = (b - a).cross(c - a).normalized();
                        triangle.distance = -triangle.normal.dot(a);
                        mesh->triangles.push_back(triangle);
                    }
                }
            }
            return mesh;
        });
}

}  // namespace ember
