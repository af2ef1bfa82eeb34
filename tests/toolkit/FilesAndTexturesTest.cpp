// The PinHead point files' byte layout, plain and compressed, and the
// material textures: seamless tiling, unit normals, specular in the diffuse
// alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "MaterialTextures.h"
#include "PointFileWriter.h"
#include "loaders/gzstream.h"

using ember::Mat4;
using ember::Vec4;
using qmgen::Material;
using qmgen::MaterialTextures;
using qmgen::PointFileWriter;

namespace {

// Little-endian: the byte at `at` is lowest, so bytes 40 00 00 00 read as 64.
uint32_t u32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

float f32(const std::string& b, size_t at) {
    const uint32_t bits = u32(b, at);
    float v;
    // memcpy reinterprets the four bytes as a float without aliasing a pointer.
    std::memcpy(&v, &bits, 4);
    return v;
}

std::string unpack(const std::string& path) {
    // The test reads both the plain and the compressed file through this gzip stream and expects
    // the same bytes from each.
    ember::gzifstream in(path.c_str());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PointFiles, VoxelFileHasTheHeaderAndPointsThePartReads) {
    const std::vector<Vec4> points = {{1.5f, -2.0f, 0.25f, 1.0f}, {0.0f, 3.0f, -1.0f, 0.5f}, {7, 8, 9, 10}};
    const int32_t cells[3] = {64, 48, -1};
    const float size[3] = {0.01f, 0.02f, 0.03f};
    const std::string b = PointFileWriter::voxelBytes(points, cells, size);
    // A 32-byte header, then 16 bytes (four floats) per point.
    ASSERT_EQ(b.size(), 32u + 16u * points.size());
    EXPECT_EQ(b.substr(0, 4), "VOXP");
    // The checks fit three cell counts at 4, 8 and 12 (-1 reads as 0xFFFFFFFF), the point count at
    // 16 and three sizes at 20, 24 and 28.
    EXPECT_EQ(u32(b, 4), 64u);
    EXPECT_EQ(u32(b, 12), 0xFFFFFFFFu);
    EXPECT_EQ(u32(b, 16), 3u);
    EXPECT_EQ(f32(b, 24), 0.02f);
    for (size_t i = 0; i < points.size(); ++i) {
        // Point i starts at 32 + 16 i, x first and w 12 bytes in; point 1 starts at 48.
        EXPECT_EQ(f32(b, 32 + 16 * i), points[i].x);
        EXPECT_EQ(f32(b, 32 + 16 * i + 12), points[i].w);
    }
    // Written once plain and once compressed; each must unpack to the same bytes as voxelBytes.
    for (bool compress : {false, true}) {
        ASSERT_TRUE(PointFileWriter::writeVoxels("head.vox", points, cells, size, compress));
        EXPECT_EQ(unpack("head.vox"), b) << compress;
    }
}

TEST(PointFiles, OrientationFileHoldsOneRowMajorMatrixPerRecord) {
    std::vector<Mat4> records(2);
    records[0] = Mat4::translation(1, 2, 3);
    records[1] = Mat4::rotationY(0.5f) * Mat4::scaling(2, 2, 2);
    const std::string b = PointFileWriter::orientationBytes(records);
    // A 4-byte count, then 16 floats (64 bytes) per record.
    ASSERT_EQ(b.size(), 4u + 64u * 2u);
    EXPECT_EQ(u32(b, 0), 2u);
    // Row by row: the translation sits in elements 3, 7 and 11 of record 0.
    EXPECT_EQ(f32(b, 4 + 4 * 3), 1.0f);
    EXPECT_EQ(f32(b, 4 + 4 * 7), 2.0f);
    EXPECT_EQ(f32(b, 4 + 4 * 11), 3.0f);
    // Record 1 starts at byte 68 and must match its matrix element for element.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(f32(b, 4 + 64 + 4 * i), records[1].m[i]);
    ASSERT_TRUE(PointFileWriter::writeOrientations("pins.ori", records, true));
    EXPECT_EQ(unpack("pins.ori"), b);
    // An empty cloud is a valid file of one count.
    EXPECT_EQ(PointFileWriter::orientationBytes({}).size(), 4u);
}

// Mean absolute difference of neighbouring texel columns and rows, of the
// wrap-around pair against the interior ones: a seam shows as a jump.
void expectSeamless(const qmgen::Image8& img, const char* what) {
    // Mean absolute difference between two columns over every row and channel.
    auto columnStep = [&](int x0, int x1) {
        double sum = 0.0;
        for (int y = 0; y < img.height; ++y)
            for (int c = 0; c < img.channels; ++c)
                sum += std::abs(int(img.pixels[(size_t(y) * img.width + x0) * img.channels + c]) -
                                int(img.pixels[(size_t(y) * img.width + x1) * img.channels + c]));
        return sum / (img.height * img.channels);
    };
    auto rowStep = [&](int y0, int y1) {
        double sum = 0.0;
        for (int x = 0; x < img.width; ++x)
            for (int c = 0; c < img.channels; ++c)
                sum += std::abs(int(img.pixels[(size_t(y0) * img.width + x) * img.channels + c]) -
                                int(img.pixels[(size_t(y1) * img.width + x) * img.channels + c]));
        return sum / (img.width * img.channels);
    };
    double interiorColumns = 0.0, interiorRows = 0.0;
    // Averages of the neighbouring steps inside the image, leaving out the wrap-around pair.
    for (int i = 1; i < img.width; ++i) interiorColumns += columnStep(i - 1, i) / (img.width - 1);
    for (int i = 1; i < img.height; ++i) interiorRows += rowStep(i - 1, i) / (img.height - 1);
    // The wrap step may be up to 1.5 times the interior mean plus one level, so a flat image whose
    // steps are all zero still passes.
    EXPECT_LT(columnStep(img.width - 1, 0), 1.5 * interiorColumns + 1.0)
        << what << ": seam between the last and first column";
    EXPECT_LT(rowStep(img.height - 1, 0), 1.5 * interiorRows + 1.0)
        << what << ": seam between the last and first row";
}

TEST(MaterialTextures, EverySetTilesWithoutASeamAndHasSoundNormals) {
    // Every set is generated at 128 texels square; the normal and luminance loop below assumes n
    // by n texels.
    const int n = 128;
    const struct {
        const char* name;
        Material m;
    } sets[] = {
        {"plaster", MaterialTextures::plaster(n, 1)},
        {"wallpaper", MaterialTextures::wallpaper(n, 2, 0x2c4541, 0x8f7a4a)},
        {"wood", MaterialTextures::agedWood(n, 3)},
        {"brushed", MaterialTextures::brushedMetal(n, 4)},
        {"metal", MaterialTextures::polishedMetal(n, 5)},
        {"concrete", MaterialTextures::concrete(n, 6)},
        {"asphalt", MaterialTextures::asphalt(n, 7)},
        {"cloth", MaterialTextures::cloth(n, 8, 0x3b4556)},
    };
    for (const auto& s : sets) {
        SCOPED_TRACE(s.name);
        // The indexing below takes diffuse as four bytes per texel, specular as one and normals as
        // three.
        const qmgen::Image8 diff = MaterialTextures::diffuseImage(s.m),
                            spec = MaterialTextures::specularImage(s.m),
                            dot3 = MaterialTextures::normalImage(s.m);
        expectSeamless(diff, "diffuse");
        expectSeamless(dot3, "normals");
        // The specular level rides in the diffuse alpha too.
        for (size_t i = 0; i < spec.pixels.size(); ++i) ASSERT_EQ(diff.pixels[4 * i + 3], spec.pixels[i]);
        double luminance = 0.0;
        for (size_t i = 0; i < size_t(n) * n; ++i) {
            // Bytes map to -1..1 by v / 127.5 - 1, so 0 gives -1 and 255 gives 1; each normal must
            // be unit within 0.03 and point out of the surface with z above 0.2.
            const float x = dot3.pixels[3 * i] / 127.5f - 1.0f, y = dot3.pixels[3 * i + 1] / 127.5f - 1.0f,
                        z = dot3.pixels[3 * i + 2] / 127.5f - 1.0f;
            ASSERT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0f, 0.03f);
            ASSERT_GT(z, 0.2f);
            // The green channel serves as the brightness measure.
            luminance += diff.pixels[4 * i + 1];
        }
        // Neither black nor blown out.
        luminance /= double(n) * n;
        EXPECT_GT(luminance, 20.0);
        EXPECT_LT(luminance, 235.0);
    }
}

TEST(MaterialTextures, TintKeepsTheStructureAndTakesTheHue) {
    const Material base = MaterialTextures::plaster(64, 9);
    const Material red = MaterialTextures::tinted(base, 0xb03020);
    // Every 97th texel: the tint must make red exceed green while the height field stays
    // unchanged.
    for (size_t i = 0; i < base.albedo.size(); i += 97) {
        EXPECT_GT(red.albedo[i].r, red.albedo[i].g);
        EXPECT_EQ(red.height[i], base.height[i]);
    }
}

}  // namespace
