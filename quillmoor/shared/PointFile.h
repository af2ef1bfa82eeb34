#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <utility>
#include <vector>

#include "core/Object.h"

namespace ember {
class TextureBuffer;
}  // namespace ember

namespace qm {

// The PinHead's two point files, read through the compressed-stream reader
// (plain or gzip), and written as bytes by the content tool through the same
// class, so the layout lives here alone. Every value is 32 bits, least
// significant byte first.
//
// Voxel point file (".vox"): a tag ("VOXP", not checked), the grid's three
// cell counts (i32), the point count N (u32), the grid's cell size (three
// floats), then N points of four floats. The grid is informative: read keeps
// it, the part does not use it.
//
// Orientation file (".ori"): the record count N (u32), then N records of
// sixteen floats, one 4x4 matrix per pin, row by row; record k lands in
// texels 4k to 4k + 3 of the buffer texture.
//
// A count is believed only as far as the bytes behind it go: the values are
// read in chunks, so a damaged count costs no more memory than the file
// holds. A file that ends before its last record, holds bytes after it, or
// announces more than the limit below is refused with one log line.
class PointFile {
public:
    enum Kind : int32_t { Voxels, Orientations };

    static constexpr int32_t VoxelHeaderBytes = 32;
    static constexpr int32_t VoxelFloats = 4;
    static constexpr int32_t OrientationFloats = 16;
    // More than this is taken for damage: 64 MiB of values either way.
    static constexpr int32_t MaxVoxels = 1 << 22;
    static constexpr int32_t MaxOrientations = 1 << 20;

    // The voxel file's informative header fields.
    struct Grid {
        int32_t cells[3] = {0, 0, 0};
        float cellSize[3] = {0.0f, 0.0f, 0.0f};
    };

    explicit PointFile(Kind kind) : kind_(kind) {}

    // Reads a whole file of this kind from in; what names it in the log line
    // of a refusal. On failure the values (and grid) read before are kept.
    bool read(std::istream& in, const std::string& what);
    // Opens path through the compressed-stream reader and reads it. False
    // with one log line when the file does not open or read fails.
    bool readFile(const std::string& path);
    // The bytes read expects for these values (a voxel file with the grid,
    // zero unless one was set or read).
    std::string bytes() const;

    // A static-draw vertex buffer of the values (one four-float "POSITION"
    // attribute at offset 0, stride 16), filled through a write-only mapping,
    // wrapped by an RGBA32F buffer texture. No values give a buffer of 0
    // bytes. Needs a current GL context; null (logged) when the buffer cannot
    // be created or mapped.
    ember::Ref<ember::TextureBuffer> createTextureBuffer() const;

    Kind kind() const { return kind_; }
    // Points or records.
    int32_t count() const;
    const std::vector<float>& values() const { return values_; }
    void setValues(std::vector<float> values) { values_ = std::move(values); }
    const Grid& grid() const { return grid_; }
    void setGrid(const Grid& grid) { grid_ = grid; }

private:
    int32_t floatsPerRecord() const { return kind_ == Voxels ? VoxelFloats : OrientationFloats; }

    Kind kind_;
    std::vector<float> values_;
    Grid grid_;
};

}  // namespace qm
