/*
 * Test helpers for voxel lighting tests built on LightingTest. They build and register the
 * voxelscape transform-feedback program, turn mesh data into named meshes, read captured points
 * back from VoxelScape's shared buffer, and load textures with linear filtering. They also check
 * that rendering light cones with and without their depth target gives the same, non-empty
 * accumulation image.
 */
#include "VoxelTestSupport.h"

#include "loaders/PNGLoader.h"
#include "loaders/ShaderLoader.h"
#include "rend/BufferObject.h"
#include "rend/Device.h"
#include "rend/Framebuffer.h"
#include "rend/Registry.h"
#include "shared/LightCones.h"
#include "shared/LitFrame.h"
#include "shared/VoxelScape.h"

namespace voxeltest {

using namespace ember;

void VoxelTest::SetUp() {
    LightingTest::SetUp();
}

Ref<Program> VoxelTest::loadVoxelProgram() {
    ShaderLoader loader(std::string(EMBER_SOURCE_DIR) + "/data/shaders/");
    const std::string base = std::string(EMBER_SOURCE_DIR) + "/data/shaders/marrow/voxelscape";
    Ref<Program> program(new Program("marrow/voxelscape"));
    Ref<Shader> vertex = loader.load(base + ".vert", ShaderStage::Vertex);
    Ref<Shader> geometry = loader.load(base + ".geom", ShaderStage::Geometry);
    // An empty Ref comes back if either stage fails to load, and nothing is registered in that
    // case.
    if (!vertex || !geometry) return {};
    program->setShader(ShaderStage::Vertex, vertex.get());
    program->setShader(ShaderStage::Geometry, geometry.get());
    const char* varyings[] = {"voxel"};
    // Only the single "voxel" varying is captured, interleaved; a failed compile also returns an
    // empty Ref without registering.
    if (!program->compile(1, varyings, TransformFeedbackMode::Interleaved)) return {};
    programRegistry().add("marrow/voxelscape", program);
    return program;
}

Ref<Program> VoxelTest::registerDemoProgram(const std::string& name) {
    return registerProgram(name);
}

Ref<Mesh> VoxelTest::makeMesh(const lighttest::MeshData& data, const std::string& name) {
    Ref<Mesh> mesh(new Mesh(data.uploadVertices(), data.uploadIndices(), {data.triangleBin()}));
    mesh->setName(name);
    mesh->setCounts(data.count(), static_cast<uint32_t>(data.indices.size()));
    return mesh;
}

std::vector<Point> VoxelTest::readPoints(int32_t count) {
    // A negative count becomes zero, and an empty result returns before any GL call.
    std::vector<Point> points(static_cast<size_t>(count > 0 ? count : 0));
    VertexBuffer* buffer = qm::VoxelScape::sharedBuffer();
    if (!buffer || points.empty()) return points;
    // Waits for queued GL work, such as transform feedback writes, before the buffer is read back.
    glFinish();
    glBindBuffer(GL_ARRAY_BUFFER, buffer->glName());
    // Reads count * sizeof(Point) bytes from offset 0, so the shared buffer must hold at least
    // that many.
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(points.size() * sizeof(Point)),
                       points.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return points;
}

Ref<Texture> VoxelTest::loadContentTexture(const std::string& file, bool clamp) {
    PNGLoader png;
    Ref<Texture> texture = png.loadTexture(std::string(EMBER_RUN_DIR) + "/data/textures/" + file);
    if (!texture) return texture;
    texture->bind();
    TextureState state = texture->textureState();
    state.magFilter = TextureFilter::Linear;
    state.minFilter = TextureFilter::Linear;
    // Clamping sets both S and T; without it the loaded wrap modes stay.
    if (clamp) state.wrapS = state.wrapT = TextureWrap::ClampToEdge;
    texture->setTextureState(state);
    texture->unbind();
    return texture;
}

void VoxelTest::expectDepthTestKeepsTheHaze(qm::LightCones& cones, const qm::LitFrame& frame,
                                            const std::vector<Ref<Node>>& lights) {
    Ref<Framebuffer> target = cones.depthTarget();
    ASSERT_TRUE(target);
    EXPECT_EQ(target.get(), framebufferRegistry().get("light_accumulation_depth").get());
    Framebuffer* accumulation = framebufferRegistry().get("light_accumulation").get();
    std::vector<float> images[2];
    // Pass 0 renders with no depth target and pass 1 with the registered one, each into a freshly
    // cleared accumulation framebuffer.
    for (int tested = 0; tested < 2; ++tested) {
        cones.setDepthTarget(tested ? target.get() : nullptr);
        device_->setFramebuffer(accumulation);
        device_->clearColorBuffer(0, 0.0f, 0.0f, 0.0f, 0.0f);
        cones.render(frame, lights);
        EXPECT_EQ(device_->currentFramebuffer(), accumulation);
        images[tested] = lightImage();
    }
    // hazy counts lit texels in the pass without a depth target; differ counts texels where the
    // two passes disagree.
    size_t hazy = 0, differ = 0;
    for (size_t i = 0; i < images[0].size(); ++i) {
        hazy += images[0][i] > 0.0f;
        differ += images[0][i] != images[1][i];
    }
    EXPECT_GT(hazy, 0u);
    EXPECT_EQ(differ, 0u);
}

}  // namespace voxeltest
