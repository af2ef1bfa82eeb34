/*
 * Fills a qm::PointFile with either voxel points or orientation matrices, then returns its bytes
 * or writes them. Each write function builds exactly the bytes its byte function returns, and only
 * chooses gzip or plain output for FileWriter.
 */
#include "PointFileWriter.h"

#include "FileWriter.h"
#include "shared/PointFile.h"

namespace qmgen {

using qm::PointFile;

std::string PointFileWriter::voxelBytes(const std::vector<ember::Vec4>& points, const int32_t cells[3],
                                        const float cellSize[3]) {
    PointFile file(PointFile::Voxels);
    PointFile::Grid grid;
    for (int i = 0; i < 3; ++i) {
        grid.cells[i] = cells[i];
        grid.cellSize[i] = cellSize[i];
    }
    file.setGrid(grid);
    std::vector<float> values;
    values.reserve(points.size() * PointFile::VoxelFloats);
    // Each point becomes four consecutive floats x, y, z, w, so n points give 4n values; the
    // reserve counts VoxelFloats per point.
    for (const ember::Vec4& p : points) values.insert(values.end(), {p.x, p.y, p.z, p.w});
    file.setValues(std::move(values));
    return file.bytes();
}

std::string PointFileWriter::orientationBytes(const std::vector<ember::Mat4>& records) {
    PointFile file(PointFile::Orientations);
    std::vector<float> values;
    values.reserve(records.size() * PointFile::OrientationFloats);
    // All 16 floats of each matrix are copied in the order Mat4 stores them in m, one record after
    // another.
    for (const ember::Mat4& m : records) values.insert(values.end(), m.m, m.m + 16);
    file.setValues(std::move(values));
    return file.bytes();
}

bool PointFileWriter::writeVoxels(const std::string& path, const std::vector<ember::Vec4>& points,
                                  const int32_t cells[3], const float cellSize[3], bool compress) {
    return FileWriter::write(path, voxelBytes(points, cells, cellSize),
                             compress ? FileWriter::Gzip : FileWriter::Plain);
}

bool PointFileWriter::writeOrientations(const std::string& path, const std::vector<ember::Mat4>& records,
                                        bool compress) {
    return FileWriter::write(path, orientationBytes(records),
                             compress ? FileWriter::Gzip : FileWriter::Plain);
}

}  // namespace qmgen
