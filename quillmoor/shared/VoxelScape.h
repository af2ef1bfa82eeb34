#pragma once
#include <cstdint>

#include "core/Object.h"

namespace ember {
class BufferObject;
class Query;
class TextureBuffer;
class VertexBuffer;
}  // namespace ember

namespace qm {

// The capture side of the voxel pass: the counter query, the process-wide
// capture buffer the voxel program writes its points into (16 bytes each:
// four floats, one "POSITION" attribute), the buffer texture the cube program
// reads them back through ("instanceData", one RGBA32F texel per point) and
// the number of points the last pass captured.
//
// Every scape shares one 32 MiB buffer (room for Capacity points): the
// process holds one reference of its own and each initiated scape another, so
// all parts overwrite the same store and the memory is spent once. The last
// scape to let go (reset or destruction) releases the process's reference
// too, so the store lives no longer than its users (a scape's texture still
// bound by a material keeps it until the material lets go); the next
// initiate makes a fresh buffer.
//
// Parts do not drive this class directly: VoxelScapeFields::setup creates
// and initiates it, VoxelScapeFields::voxelize fills it.
//
// A pass writes each grid cell once however many triangles meet it: the voxel
// program claims a cell in a table of ClaimSlots words (keys hashed into the
// table, by atomic compare-and-swap on the image bound as "claims") before it
// writes the cell's point. Each scape has its own table, cleared at the start
// of every pass.
class VoxelScape : public ember::Object {
public:
    static constexpr int32_t ClaimSlots = 1 << 19;
    static constexpr int32_t BufferBytes = 33554432;
    static constexpr int32_t PointBytes = 16;
    static constexpr int32_t Capacity = BufferBytes / PointBytes;  // 2,097,152 points

    VoxelScape();
    // Runs reset.
    ~VoxelScape() override;

    // Creates the query, takes a reference to the shared capture buffer
    // (creating and allocating it, contents undefined, when the process holds
    // none), attaches the buffer texture to it and sets count to 0. Always
    // returns true: GL errors are logged by the per-call checks. A second
    // initiate starts over from reset.
    bool initiate();
    // Count and buffer size to 0; releases the buffer, the texture and the
    // query; the last initiated scape to reset also releases the process's
    // reference.
    void reset();

    // Points captured by the last pass (0 after initiate), at most Capacity.
    int32_t count() const { return count_; }
    void setCount(int32_t count) { count_ = count; }
    // BufferBytes while initiated, 0 after reset.
    int32_t bufferSize() const { return bufferSize_; }
    ember::Query* query() const { return query_.get(); }
    ember::VertexBuffer* buffer() const { return buffer_.get(); }
    // The buffer texture a cube material binds as "instanceData".
    ember::TextureBuffer* texture() const { return texture_.get(); }

    // The process-wide capture buffer; null before the first initiate and
    // after the last scape let go.
    static ember::VertexBuffer* sharedBuffer();

    // Clears the claim table and binds it to image unit 0 for reading and
    // writing, for the voxel program's next pass. False (nothing bound) while
    // not initiated; GL errors are logged by the per-call checks.
    bool prepareClaims();
    // Unbinds image unit 0 and makes the pass's claims visible to the next
    // clear.
    void finishClaims();

private:
    ember::Ref<ember::Query> query_;
    ember::Ref<ember::VertexBuffer> buffer_;
    int32_t bufferSize_ = 0;
    ember::Ref<ember::TextureBuffer> texture_;
    ember::Ref<ember::BufferObject> claimStore_;
    ember::Ref<ember::TextureBuffer> claims_;
    int32_t count_ = 0;
};

}  // namespace qm
