/*
 * GL tests of the texture, shader and mesh loaders. Each test builds its input with the fixture
 * encoders, writes it to the working directory, loads it, and reads the result back from GL. It
 * then compares texels, buffer bytes, log lines or a rendered pixel with what the input implies.
 * texImage and bufferContents do the readback. greyStrip builds a tall image whose values reveal
 * which slice a row came from. The registry test builds meshes with empty buffer references and
 * checks only naming, ownership and lookup.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "LoaderFixtures.h"
#include "loaders/JPEGLoader.h"
#include "loaders/PNGLoader.h"
#include "loaders/RAWMeshLoader.h"
#include "loaders/ShaderLoader.h"
#include "rend/Device.h"
#include "rend/Program.h"
#include "rend/Texture1D.h"
#include "rend/Texture2D.h"
#include "rend/Texture3D.h"
#include "rend/VertexArrayObject.h"
#include "support/GLTestContext.h"

using namespace ember;
using namespace loadertest;

namespace {

// Reads level 0 as unsigned bytes in the given format. Pack alignment is set to 1 so odd-length
// rows, such as 5 RGB texels = 15 bytes, come back tightly packed like the expected vectors; the
// previous alignment is restored afterwards. bytes must cover the whole level.
Bytes texImage(Texture* texture, GLenum format, size_t bytes) {
    Bytes out(bytes);
    GLint pack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    texture->bind();
    glGetTexImage(texture->glTarget(), 0, format, GL_UNSIGNED_BYTE, out.data());
    texture->unbind();
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    return out;
}

Bytes bufferContents(BufferObject* buffer, size_t bytes) {
    Bytes out(bytes);
    // Reading through GL_COPY_READ_BUFFER leaves the array and element buffer bindings alone. A
    // zero size skips the read and returns an empty vector.
    glBindBuffer(GL_COPY_READ_BUFFER, buffer->glName());
    if (bytes) glGetBufferSubData(GL_COPY_READ_BUFFER, 0, GLsizeiptr(bytes), out.data());
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return out;
}

PngSpec greyStrip(uint32_t width, uint32_t height, uint32_t slice) {
    PngSpec spec;
    spec.colorType = PNG_COLOR_TYPE_GRAY;
    spec.width = width;
    spec.height = height;
    spec.rows.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            spec.rows[size_t(y) * width + x] = uint8_t(y / slice * 3 + x % 3);
    return spec;
}

}  // namespace

TEST(ImageTextures, OneRowBecomesTexture1D) {
    EMBER_REQUIRE_GL();
    PngSpec spec;
    spec.colorType = PNG_COLOR_TYPE_RGBA;
    spec.width = 256;
    for (uint32_t x = 0; x < 256; ++x)
        spec.rows.insert(spec.rows.end(), {uint8_t(x), uint8_t(255 - x), 7, 255});
    ASSERT_TRUE(writeFile("ramp.png", encodePng(spec)));
    LogCapture log;
    PNGLoader loader;
    // A one-row image, 256x1 per the expected log line, loads as a Texture1D.
    Ref<Texture> texture = loader.loadTexture("ramp.png");
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->type(), TextureType::Texture1D);
    EXPECT_EQ(static_cast<Texture1D*>(texture.get())->width(), 256);
    EXPECT_EQ(texture->format(), TextureFormat::RGBA8);
    EXPECT_EQ(texImage(texture.get(), GL_RGBA, 256 * 4), spec.rows);
    EXPECT_EQ(log.contents(), "PNG: create Texture1D from resource (256x1 4)\n");
}

TEST(ImageTextures, TallerImagesBecomeTexture2DBottomUpFromEverySource) {
    EMBER_REQUIRE_GL();
    PngSpec spec;
    spec.colorType = PNG_COLOR_TYPE_RGB;
    spec.width = 5;  // odd row length: the upload must not assume 4-byte rows
    spec.height = 3;
    for (int i = 0; i < 5 * 3 * 3; ++i) spec.rows.push_back(uint8_t(i * 5));
    const Bytes png = encodePng(spec);
    ASSERT_TRUE(writeFile("small.png", png));
    Bytes expected;
    // Texture row 0 is the image's bottom row, so the expected bytes are image rows 2, 1, 0, taken
    // 15 bytes at a time.
    for (int row = 2; row >= 0; --row)
        expected.insert(expected.end(), spec.rows.begin() + row * 15, spec.rows.begin() + row * 15 + 15);

    LogCapture log;
    PNGLoader loader;
    std::istringstream stream(std::string(png.begin(), png.end()));
    // The file, memory and stream entry points must all produce the same flipped texture.
    Ref<Texture> textures[] = {loader.loadTexture("small.png"),
                               loader.loadTextureFromMemory(png.data(), png.size()),
                               loader.loadTextureFromStream(stream)};
    for (const Ref<Texture>& texture : textures) {
        ASSERT_TRUE(texture);
        ASSERT_EQ(texture->type(), TextureType::Texture2D);
        EXPECT_EQ(static_cast<Texture2D*>(texture.get())->height(), 3);
        EXPECT_EQ(texture->format(), TextureFormat::RGB8);
        EXPECT_EQ(texImage(texture.get(), GL_RGB, expected.size()), expected);
    }
    // Only checks that this line appears, not that it is the only line.
    EXPECT_TRUE(log.contains("PNG: create Texture2D from resource (5x3 3)\n"));
}

// Levels the loaders build from the decoded pixels against the driver's own
// chain (glGenerateMipmap over level 0 alone), even and odd sizes, every
// channel count: the same sizes down to 1 x 1, texels within one step per
// level (each level is rounded again, and drivers round their own way).
TEST(ImageTextures, LoaderMipChainMatchesTheDrivers) {
    EMBER_REQUIRE_GL();
    const struct {
        uint32_t width, height;
        int colorType, channels;
        GLenum format;
    } cases[] = {{64, 32, PNG_COLOR_TYPE_RGBA, 4, GL_RGBA},
                 {37, 19, PNG_COLOR_TYPE_RGB, 3, GL_RGB},
                 {6, 45, PNG_COLOR_TYPE_GRAY_ALPHA, 2, GL_RG},
                 {16, 2, PNG_COLOR_TYPE_GRAY, 1, GL_RED}};
    // One generator state runs through every case, so each case gets different noise. (seed >> 27)
    // adds 0..31 to a base of 0..199, which keeps every value under 256.
    uint32_t seed = 12345;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        PngSpec spec;
        spec.colorType = c.colorType;
        spec.width = c.width;
        spec.height = c.height;
        // Smooth gradients with noise: averaging shows in every level.
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width * uint32_t(c.channels); ++x) {
                seed = seed * 1664525u + 1013904223u;
                spec.rows.push_back(uint8_t((x * 7 + y * 5) % 200 + (seed >> 27)));
            }
        ASSERT_TRUE(writeFile("mips.png", encodePng(spec)));
        PNGLoader loader;
        // The first load has only level 0, and the driver later fills its chain. The second load
        // follows setMipmaps(true), so its levels come from the loader.
        Ref<Texture> driver = loader.loadTexture("mips.png");
        loader.setMipmaps(true);
        Ref<Texture> built = loader.loadTexture("mips.png");
        ASSERT_TRUE(driver && built);
        ASSERT_EQ(built->type(), TextureType::Texture2D);
        static_cast<Texture2D*>(driver.get())->generateMipMaps();

        GLint pack = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        int levels = 0;
        // Both textures are read level by level until the size is 0 or 1x1. A level that one
        // texture lacks reads width 0 and fails the size match.
        for (GLint level = 0;; ++level) {
            GLint w[2] = {0, 0}, h[2] = {0, 0};
            Texture* both[2] = {driver.get(), built.get()};
            Bytes texels[2];
            for (int k = 0; k < 2; ++k) {
                both[k]->bind();
                glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w[k]);
                glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h[k]);
                texels[k].resize(size_t(w[k]) * size_t(h[k]) * size_t(c.channels));
                if (w[k] > 0)
                    glGetTexImage(GL_TEXTURE_2D, level, c.format, GL_UNSIGNED_BYTE, texels[k].data());
                both[k]->unbind();
            }
            ASSERT_EQ(w[0], w[1]) << "level " << level;
            ASSERT_EQ(h[0], h[1]) << "level " << level;
            if (w[0] == 0) break;
            ++levels;
            int worst = 0;
            for (size_t i = 0; i < texels[0].size(); ++i)
                worst = std::max(worst, std::abs(int(texels[0][i]) - int(texels[1][i])));
            // The tolerance grows with depth because each level is rounded from an already rounded
            // level: 1 for levels 0 and 1, then the level number itself.
            EXPECT_LE(worst, std::max(1, int(level))) << "level " << level;
            if (w[0] == 1 && h[0] == 1) break;
        }
        glPixelStorei(GL_PACK_ALIGNMENT, pack);
        // A full chain has floor(log2(longest side)) + 1 levels. For example, 37x19 halves 37 → 18
        // → 9 → 4 → 2 → 1 for 6 levels, 64x32 gives 7, and 16x2 gives 5.
        uint32_t longest = std::max(c.width, c.height), expected = 1;
        while (longest > 1) longest /= 2, ++expected;
        EXPECT_EQ(levels, int(expected));
    }
}

TEST(ImageTextures, StripWithSliceHeightBecomesTexture3D) {
    EMBER_REQUIRE_GL();
    ASSERT_TRUE(writeFile("strip.png", encodePng(greyStrip(64, 4096, 64))));
    LogCapture log;
    PNGLoader loader;
    // Slice height 64 cuts the 4096-row strip into depth 4096 / 64 = 64 slices of 64x64.
    Ref<Texture3D> volume = loader.loadTexture3D("strip.png", 64);
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->width(), 64);
    EXPECT_EQ(volume->height(), 64);
    EXPECT_EQ(volume->depth(), 64);
    EXPECT_EQ(volume->format(), TextureFormat::R8);
    EXPECT_EQ(log.contents(), "PNG: create Texture3D from resource (64x4096x64 1)\n");
    const Bytes voxels = texImage(volume.get(), GL_RED, size_t(64) * 64 * 64);
    // Slice 0 is the bottom slice of the image (the file's last 64 rows).
    EXPECT_EQ(voxels[0], 63 * 3);
    EXPECT_EQ(voxels[1], 63 * 3 + 1);
    // Volume slice 63 is the image's top slice (value 0). Slice 62 is image slice 1, so x = 2
    // there gives 1*3 + 2.
    EXPECT_EQ(voxels[size_t(64) * 64 * 63], 0);
    EXPECT_EQ(voxels[size_t(64) * 64 * 62 + 2], 3 + 2);

    LogCapture badLog;
    // A zero slice height and one taller than the image are both refused, each with a log line
    // naming the slice height and the image height.
    EXPECT_FALSE(loader.loadTexture3D("strip.png", 0));
    EXPECT_FALSE(loader.loadTexture3D("strip.png", 5000));
    EXPECT_EQ(badLog.contents(),
              "PNG: slice height 0 does not fit an image 4096 rows tall\n"
              "PNG: slice height 5000 does not fit an image 4096 rows tall\n");
}

TEST(ImageTextures, SixteenBitGreyBecomesR8) {
    EMBER_REQUIRE_GL();
    PngSpec spec;
    spec.colorType = PNG_COLOR_TYPE_GRAY;
    spec.bitDepth = 16;
    spec.width = 4;
    spec.height = 2;
    // 16-bit samples are stored big-endian in two bytes, and the loader keeps the high byte, so
    // 0x10FF becomes 0x10. The rows also come back bottom first, which puts 0x50..0x80 ahead of
    // 0x10..0x40.
    spec.rows = {0x10, 0xFF, 0x20, 0x00, 0x30, 0x11, 0x40, 0x22, 0x50, 0, 0x60, 0, 0x70, 0, 0x80, 0};
    ASSERT_TRUE(writeFile("grey16.png", encodePng(spec)));
    PNGLoader loader;
    Ref<Texture> texture = loader.loadTexture("grey16.png");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->format(), TextureFormat::R8);
    EXPECT_EQ(texImage(texture.get(), GL_RED, 8), (Bytes{0x50, 0x60, 0x70, 0x80, 0x10, 0x20, 0x30, 0x40}));
}

TEST(ImageTextures, JpegTexturesAndFailures) {
    EMBER_REQUIRE_GL();
    // colour.jpg is 128 rows tall, so a slice height of 16 later gives depth 128 / 16 = 8.
    Bytes grey(16 * 8, 100), colour(16 * 128 * 3, 50);
    ASSERT_TRUE(writeFile("grey.jpg", encodeJpeg(16, 8, 1, grey)));
    ASSERT_TRUE(writeFile("colour.jpg", encodeJpeg(16, 128, 3, colour)));
    ASSERT_TRUE(writeFile("row.jpg", encodeJpeg(16, 1, 3, Bytes(48, 9))));
    LogCapture log;
    JPEGLoader loader;
    Ref<Texture> greyTexture = loader.loadTexture("grey.jpg");
    ASSERT_TRUE(greyTexture);
    EXPECT_EQ(greyTexture->format(), TextureFormat::R8);
    EXPECT_EQ(greyTexture->type(), TextureType::Texture2D);
    Ref<Texture> rowTexture = loader.loadTexture("row.jpg");
    ASSERT_TRUE(rowTexture);
    EXPECT_EQ(rowTexture->type(), TextureType::Texture1D);
    Ref<Texture3D> volume = loader.loadTexture3D("colour.jpg", 16);
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->depth(), 8);
    EXPECT_EQ(volume->format(), TextureFormat::RGB8);
    EXPECT_FALSE(loader.loadTexture("missing.jpg"));
    // Raw pixel bytes are not JPEG data, so the memory load fails, as does the one-character
    // stream.
    EXPECT_FALSE(loader.loadTextureFromMemory(grey.data(), grey.size()));
    std::istringstream stream("x");
    EXPECT_FALSE(loader.loadTextureFromStream(stream));
    // The JPEG failures log nothing; only the three successful creations appear.
    EXPECT_EQ(log.contents(),
              "JPEG: create Texture2D from resource (16x8 1)\n"
              "JPEG: create Texture1D from resource (16x1 3)\n"
              "JPEG: create Texture3D from resource (16x128x8 3)\n");

    LogCapture pngLog;
    PNGLoader png;
    EXPECT_FALSE(png.loadTexture("missing.png"));
    // Unlike JPEGLoader, a missing PNG file does write a log line.
    EXPECT_EQ(pngLog.contents(), "PNG: unable to open missing.png\n");
}

TEST(ShaderFiles, ExpandedSourceCompiles) {
    EMBER_REQUIRE_GL();
    mkdir("glsl", 0755);
    ASSERT_TRUE(writeFile("glsl/common.glsl", Bytes{}));
    const std::string common = "vec4 tint() { return vec4(0.5); }\r\n";
    ASSERT_TRUE(writeFile("glsl/common.glsl", Bytes(common.begin(), common.end())));
    // The source uses CRLF line endings and an #include resolved against the loader's "glsl/"
    // root. It compiles only if tint() from common.glsl has been spliced in.
    const std::string stage =
        "#version 330 core\r\n#include <common.glsl>\r\nout vec4 colour;\r\n"
        "void main() { colour = tint(); }\r\n";
    ASSERT_TRUE(writeFile("glsl/tint.frag", Bytes(stage.begin(), stage.end())));
    ShaderLoader loader("glsl/");
    Ref<Shader> shader = loader.load("glsl/tint.frag", ShaderStage::Fragment);
    ASSERT_TRUE(shader);
    EXPECT_TRUE(shader->compile());
    EXPECT_NE(shader->glName(), 0u);
}

TEST(MeshLoading, PlainAndCompressedFilesGiveTheSameBuffers) {
    EMBER_REQUIRE_GL();
    // Flags 0x3B give stride 36 over four slots, with the fourth at 12 + 12 + 8 = 32. Nine
    // vertices give nine 2-byte indices, or 18 bytes.
    MeshSpec spec = simpleMesh(0x3B, 9, 2);
    spec.writeSkin = true;
    spec.bones = {"hip"};
    spec.entries = {{0, 1, 1.0f}};
    const Bytes bytes = encodeMesh(spec);
    ASSERT_TRUE(writeFile("mesh.rmsh", bytes));
    // The same bytes are written plain and gzip-compressed; the .rmzh load must decompress to
    // identical buffers.
    ASSERT_TRUE(writeGzip("mesh.rmzh", bytes));
    RAWMeshLoader loader;
    Ref<Mesh> meshes[] = {loader.loadMesh("mesh.rmsh"), loader.loadMesh("mesh.rmzh")};
    for (const Ref<Mesh>& mesh : meshes) {
        ASSERT_TRUE(mesh);
        VertexBuffer* vertices = mesh->vertexBuffer();
        EXPECT_EQ(vertices->stride(), 36);
        ASSERT_EQ(vertices->slotCount(), 4);
        EXPECT_EQ(vertices->slot(3).semantic, AttributeSemantic::Color);
        EXPECT_EQ(vertices->slot(3).offset, 32);
        EXPECT_NE(vertices->glName(), 0u);
        EXPECT_EQ(bufferContents(vertices, spec.vertexData.size()), spec.vertexData);
        EXPECT_EQ(mesh->indexBuffer()->indexSize(), 2);
        // The index buffer must match the encoded index payload, which starts at block offset 4.
        EXPECT_EQ(
            bufferContents(mesh->indexBuffer(), 18),
            Bytes(bytes.begin() + meshBlockOffsets(spec)[4], bytes.begin() + meshBlockOffsets(spec)[4] + 18));
        ASSERT_EQ(mesh->binCount(), 1);
        EXPECT_EQ(mesh->bins()[0].indexCount, 9u);
        EXPECT_EQ(mesh->boneNames(), std::vector<std::string>{"hip"});
        ASSERT_EQ(mesh->skinEntries().size(), 1u);
    }
    // Nothing is left bound for the next user.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    LogCapture log;
    // A missing file fails without logging, while a compressed file with a damaged header logs
    // exactly one line.
    EXPECT_FALSE(loader.loadMesh("missing.rmsh"));
    EXPECT_EQ(log.contents(), "");
    Bytes bad = bytes;
    bad[0] = 'X';
    ASSERT_TRUE(writeGzip("bad.rmzh", bad));
    EXPECT_FALSE(loader.loadMesh("bad.rmzh"));
    EXPECT_EQ(log.contents(), "Invalid mesh header\n");
}

TEST(MeshLoading, IndexSizeSelectsTheDrawType) {
    EMBER_REQUIRE_GL();
    const char* vs =
        "#version 330 core\nin vec3 POSITION;\nvoid main() { gl_Position = vec4(POSITION, 1.0); }\n";
    const char* fs = "#version 330 core\nout vec4 colour;\nvoid main() { colour = vec4(1.0); }\n";
    Ref<Program> program(new Program("test/white"));
    Ref<Shader> vertex(new Shader(ShaderStage::Vertex, "white.vert"));
    vertex->setSource(vs);
    Ref<Shader> fragment(new Shader(ShaderStage::Fragment, "white.frag"));
    fragment->setSource(fs);
    program->setShader(ShaderStage::Vertex, vertex.get());
    program->setShader(ShaderStage::Fragment, fragment.get());
    ASSERT_TRUE(program->compile());

    // An 8x8 RGBA8 texture is the only colour target, so the draw result can be read back with
    // glReadPixels.
    GLuint fbo = 0, colour = 0;
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 8, 8);

    struct Case {
        uint32_t vertexCount;
        uint16_t indexSize;
        GLenum drawType;
    } cases[] = {{70000, 4, GL_UNSIGNED_INT}, {300, 2, GL_UNSIGNED_SHORT}};
    for (const Case& c : cases) {
        // Only the last three vertices form a visible (screen-covering) triangle;
        // the bin reaches them past three leading indices.
        MeshSpec spec;
        spec.flags = 0x01;
        spec.vertexData.assign(size_t(c.vertexCount) * 12, 0);
        const float corners[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
        // Flag 0x01 gives 12-byte positions. All are zero except the last three, which form the
        // triangle (-1,-1), (3,-1), (-1,3) covering the whole clip square.
        std::memcpy(spec.vertexData.data() + size_t(c.vertexCount - 3) * 12, corners, sizeof(corners));
        spec.indexSize = c.indexSize;
        const uint32_t last = c.vertexCount - 1;
        spec.indices = {0, 1, 2, last - 2, last - 1, last};
        // The bin starts at index 3 with count 3, so it reaches vertices last-2..last. The leading
        // 0, 1, 2 would form a zero-area triangle anyway.
        spec.bins.push_back({3, 0, 3, last - 2, last, 4});
        ASSERT_TRUE(writeFile("draw.rmsh", encodeMesh(spec)));
        RAWMeshLoader loader;
        Ref<Mesh> mesh = loader.loadMesh("draw.rmsh");
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->indexBuffer()->indexSize(), c.indexSize);

        Ref<VertexArrayObject> vao = VertexArrayObjectBuilder::buildVertexArrayObject(
            program.get(), mesh->vertexBuffer(), mesh->indexBuffer());
        ASSERT_TRUE(vao);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        {
            Ref<Device> device(new Device);
            device->setProgram(program.get());
            device->setVertexArrayObject(vao.get());
            EXPECT_EQ(device->indexType(), c.drawType);
            const MeshBin& bin = mesh->bins()[0];
            // The draw uses the bin's stored range and first index. A wrong index type or byte
            // offset would miss the triangle and leave pixel (4,4) black.
            device->drawRangeElements(static_cast<PrimitiveType>(bin.primitiveType), bin.minIndex,
                                      bin.maxIndex, int32_t(bin.indexCount), int32_t(bin.firstIndex));
            // The program and array object are detached before the device goes out of scope.
            device->setVertexArrayObject(nullptr);
            device->setProgram(nullptr);
        }
        uint8_t pixel[4] = {};
        glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 255) << c.vertexCount;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &colour);
}

TEST(MeshRegistry, FirstRegistrationWinsAndNamesTheMesh) {
    meshRegistry().clear();
    Ref<Mesh> first(new Mesh(Ref<VertexBuffer>(), Ref<IndexBuffer>(), {}));
    Ref<Mesh> second(new Mesh(Ref<VertexBuffer>(), Ref<IndexBuffer>(), {}));
    EXPECT_TRUE(meshRegistry().add("models/cone", first));
    // The second add is refused, and that mesh stays unnamed and unheld by the registry: refCount
    // 1 is only the test's own reference.
    EXPECT_FALSE(meshRegistry().add("models/cone", second));
    EXPECT_EQ(meshRegistry().get("models/cone"), first);
    EXPECT_EQ(first->name(), "models/cone");
    EXPECT_EQ(second->name(), "");
    EXPECT_EQ(second->refCount(), 1);
    // Lookup is case-sensitive.
    EXPECT_FALSE(meshRegistry().get("models/Cone"));
    meshRegistry().clear();
    EXPECT_FALSE(meshRegistry().get("models/cone"));
    // clear drops the registry's reference, leaving the first mesh with only the test's own.
    EXPECT_EQ(first->refCount(), 1);
}
