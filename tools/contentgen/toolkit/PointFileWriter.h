#pragma once
// Writers of the PinHead part's two point files, from the toolkit's vectors
// and matrices. The layout is the demo's own qm::PointFile (which reads them
// through the engine's compressed stream, so either may be gzip-compressed):
// this class only fills one and writes its bytes.
//
// Voxel point file (".vox"): the grid's cell counts and cell size
// (informative), then the points (x, y, z, w). Orientation file (".ori"):
// one 4x4 matrix per pin, row by row (the pin program reads record k from
// texels 4k to 4k + 3).
//
//     const int32_t cells[3] = {64, 64, 64};
//     const float size[3] = {0.01f, 0.01f, 0.01f};
//     PointFileWriter::writeVoxels(dataDir + "/models/head.vox", points, cells, size);
//     PointFileWriter::writeOrientations(dataDir + "/models/pinhead.ori", matrices);
#include <cstdint>
#include <string>
#include <vector>

#include "core/Math.h"

namespace qmgen {

class PointFileWriter {
public:
    // compress: gzip the file (the readers take both). False after a line on stderr.
    static bool writeVoxels(const std::string& path, const std::vector<ember::Vec4>& points,
                            const int32_t cells[3], const float cellSize[3], bool compress = false);
    static bool writeOrientations(const std::string& path, const std::vector<ember::Mat4>& records,
                                  bool compress = false);
    // The bytes of each file, as written.
    static std::string voxelBytes(const std::vector<ember::Vec4>& points, const int32_t cells[3],
                                  const float cellSize[3]);
    static std::string orientationBytes(const std::vector<ember::Mat4>& records);
};

}  // namespace qmgen
