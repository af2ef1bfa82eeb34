// The particle buffer and the cone meshes on the real driver: what reaches
// the GPU, byte for byte, and what replaces what.
#include <gtest/gtest.h>

#include <cstring>

#include "VoxelTestSupport.h"
#include "generators/ConeSliceGenerator.h"
#include "rend/DeviceError.h"
#include "shared/LightCones.h"
#include "shared/ParticleSystem.h"

namespace voxeltest {
namespace {

using namespace ember;
using qm::ConeSliceGenerator;
using qm::LightCones;
using qm::Particle;
using qm::ParticleSystem;

// Binds the buffer to target, asks the driver for its size and reads back that many bytes, so the
// result shows what the GPU holds rather than any copy on the CPU. A zero-sized buffer gives an
// empty vector without a read. The target is unbound afterwards so later GL calls don't see this
// binding.
std::vector<uint8_t> bufferBytes(BufferObject* buffer, GLenum target) {
    GLint size = 0;
    glBindBuffer(target, buffer->glName());
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0) glGetBufferSubData(target, 0, size, bytes.data());
    glBindBuffer(target, 0);
    return bytes;
}

// Reads the usage hint the buffer was created with, through GL_ARRAY_BUFFER whatever the buffer is
// used for.
GLint bufferUsage(BufferObject* buffer) {
    GLint usage = 0;
    glBindBuffer(GL_ARRAY_BUFFER, buffer->glName());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return usage;
}

class ParticleAndConeTest : public posttest::PostTest {};

TEST_F(ParticleAndConeTest, UploadedBytesEqualTheRecords) {
    Ref<ParticleSystem> system(new ParticleSystem());
    ASSERT_TRUE(system->create(1000));
    ASSERT_EQ(system->size(), 1000);
    VertexBuffer* buffer = system->vertexBuffer();
    ASSERT_NE(buffer, nullptr);
    // 48 bytes is four 3-float slots of 4 bytes each, which the loop below checks slot by slot at
    // offsets 0, 12, 24 and 36.
    EXPECT_EQ(buffer->stride(), 48);
    ASSERT_EQ(buffer->slotCount(), 4);
    const AttributeSemantic semantics[4] = {AttributeSemantic::Position, AttributeSemantic::Normal,
                                            AttributeSemantic::Color, AttributeSemantic::Tangent};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buffer->slot(i).semantic, semantics[i]);
        EXPECT_EQ(buffer->slot(i).offset, 12 * i);
        EXPECT_EQ(buffer->slot(i).components, 3);
    }
    EXPECT_EQ(bufferUsage(buffer), GL_STREAM_DRAW);
    // Every float gets its own value so a shifted or swapped field shows up in the byte
    // comparison. Particle 0's position is -77, -76.5 and -76. The last of the 12,000 floats is
    // 11999 × 0.5 - 77 = 5922.5. All values are halves and are exact in a float.
    int k = 0;
    for (Particle& p : *system)
        for (float* v : {p.position, p.normal, p.color, p.tangent})
            for (int c = 0; c < 3; ++c) v[c] = static_cast<float>(k++) * 0.5f - 77.0f;
    ASSERT_TRUE(system->upload());
    const std::vector<uint8_t> bytes = bufferBytes(buffer, GL_ARRAY_BUFFER);
    ASSERT_EQ(bytes.size(), 1000u * 48u);
    // The buffer must hold the particle records exactly as stored, 1000 × 48 bytes with no padding
    // or reordering.
    EXPECT_EQ(std::memcmp(bytes.data(), system->data(), bytes.size()), 0);
}

TEST_F(ParticleAndConeTest, CreateZeroKeepsTheBufferAndASecondCreateReplacesBoth) {
    Ref<ParticleSystem> system(new ParticleSystem());
    ASSERT_TRUE(system->create(16));
    Ref<VertexBuffer> first = system->vertexBuffer();
    const GLuint firstName = first->glName();

    // A size of zero empties the system but keeps the buffer object and its GL name.
    ASSERT_TRUE(system->create(0));
    EXPECT_EQ(system->size(), 0);
    EXPECT_EQ(system->vertexBuffer(), first.get());
    EXPECT_EQ(system->vertexBuffer()->glName(), firstName);
    EXPECT_TRUE(system->upload());  // nothing to copy

    // A nonzero size after that makes a new buffer with a new name, sized 32 × 48 bytes.
    ASSERT_TRUE(system->create(32));
    EXPECT_EQ(system->size(), 32);
    EXPECT_NE(system->vertexBuffer(), first.get());
    EXPECT_NE(system->vertexBuffer()->glName(), firstName);
    EXPECT_EQ(bufferBytes(system->vertexBuffer(), GL_ARRAY_BUFFER).size(), 32u * 48u);

    // Refused sizes change nothing.
    Ref<VertexBuffer> second = system->vertexBuffer();
    // Both a negative count and one past MaxParticles must fail and leave the size and buffer as
    // they were.
    for (int32_t bad : {-1, ParticleSystem::MaxParticles + 1}) {
        EXPECT_FALSE(system->create(bad));
        EXPECT_EQ(system->size(), 32);
        EXPECT_EQ(system->vertexBuffer(), second.get());
    }
    EXPECT_NE(posttest::readLog().find("Refused a system of -1 particles"), std::string::npos);
    // Without any buffer there is nothing to upload into.
    Ref<ParticleSystem> empty(new ParticleSystem());
    ASSERT_TRUE(empty->create(0));
    // A system that never had a buffer can't upload, even with no particles to copy.
    EXPECT_FALSE(empty->upload());
}

TEST_F(ParticleAndConeTest, ConeMeshesHoldTheGeneratedSlicesAndTheirBin) {
    const struct {
        int32_t slices, segments;
        float length, angle;
        bool filled;
        uint32_t vertices, indices;
    } cases[] = {
        {256, 8, 48.0f, 0.39269909f, false, 2048, 3072},
        {72, 8, 32.0f, 0.52359879f, true, 576, 1296},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filled ? "filled" : "unfilled");
        ConeSliceGenerator generator;
        generator.slices = c.slices;
        generator.segments = c.segments;
        generator.length = c.length;
        generator.angle = c.angle;
        generator.filled = c.filled;
        qm::ShapeMesh shape;
        ASSERT_TRUE(generator.generate(shape));
        Ref<Mesh> mesh = LightCones::createMesh(shape);
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->vertexCount(), c.vertices);
        EXPECT_EQ(mesh->indexCount(), c.indices);
        ASSERT_EQ(mesh->binCount(), 1);
        const MeshBin& bin = mesh->bins()[0];
        // The mesh must be one bin over the whole index range, from vertex 0 to the last vertex.
        EXPECT_EQ(bin.firstIndex, 0u);
        EXPECT_EQ(bin.reserved, c.indices - 1);
        EXPECT_EQ(bin.indexCount, c.indices);
        EXPECT_EQ(bin.minIndex, 0u);
        EXPECT_EQ(bin.maxIndex, c.vertices - 1);
        // 4 is GL_TRIANGLES.
        EXPECT_EQ(bin.primitiveType, 4u);
        EXPECT_EQ(mesh->vertexBuffer()->stride(), 32);
        // 16-bit indices are enough here, since the largest index is 2047.
        EXPECT_EQ(mesh->indexBuffer()->indexSize(), 2);
        EXPECT_EQ(bufferUsage(mesh->vertexBuffer()), GL_STATIC_DRAW);
        const std::vector<uint8_t> vertices = bufferBytes(mesh->vertexBuffer(), GL_ARRAY_BUFFER);
        ASSERT_EQ(vertices.size(), size_t(c.vertices) * 32);
        EXPECT_EQ(std::memcmp(vertices.data(), shape.vertices.data(), vertices.size()), 0);
        const std::vector<uint8_t> indices = bufferBytes(mesh->indexBuffer(), GL_ELEMENT_ARRAY_BUFFER);
        ASSERT_EQ(indices.size(), size_t(c.indices) * 2);
        EXPECT_EQ(std::memcmp(indices.data(), shape.indices.data(), indices.size()), 0);
    }
    // An empty shape gives no mesh.
    EXPECT_FALSE(LightCones::createMesh(qm::ShapeMesh()));
}

}  // namespace
}  // namespace voxeltest
