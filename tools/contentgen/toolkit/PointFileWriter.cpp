#include "PointFileWriter.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qmgen {

namespace {

void u32(std::string& out, uint32_t v) {
    const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    out.append(b, 4);
}

void f32(std::string& out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(out, bits);
}

bool save(const std::string& path, const std::string& body, bool compress) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (compress) {
        gzFile f = gzopen(path.c_str(), "wb9");
        const int written = f ? gzwrite(f, body.data(), static_cast<unsigned>(body.size())) : 0;
        const bool ok = f && gzclose(f) == Z_OK && written == static_cast<int>(body.size());
        if (!ok) std::fprintf(stderr, "PointFileWriter: cannot write %s\n", path.c_str());
        return ok;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    out.close();
    if (!out) std::fprintf(stderr, "PointFileWriter: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

std::string PointFileWriter::voxelBytes(const std::vector<ember::Vec4>& points, const int32_t cells[3],
                                        const float cellSize[3]) {
    std::string out = "VOXP";
    for (int i = 0; i < 3; ++i) u32(out, static_cast<uint32_t>(cells[i]));
    u32(out, static_cast<uint32_t>(points.size()));
    for (int i = 0; i < 3; ++i) f32(out, cellSize[i]);
    for (const ember::Vec4& p : points) {
        f32(out, p.x);
        f32(out, p.y);
        f32(out, p.z);
        f32(out, p.w);
    }
    return out;
}

std::string PointFileWriter::orientationBytes(const std::vector<ember::Mat4>& records) {
    std::string out;
    u32(out, static_cast<uint32_t>(records.size()));
    for (const ember::Mat4& m : records)
        for (int i = 0; i < 16; ++i) f32(out, m.m[i]);
    return out;
}

bool PointFileWriter::writeVoxels(const std::string& path, const std::vector<ember::Vec4>& points,
                                  const int32_t cells[3], const float cellSize[3], bool compress) {
    return save(path, voxelBytes(points, cells, cellSize), compress);
}

bool PointFileWriter::writeOrientations(const std::string& path, const std::vector<ember::Mat4>& records,
                                        bool compress) {
    return save(path, orientationBytes(records), compress);
}

}  // namespace qmgen
