/*
 * Owns a fixed array of 48-byte particle records and a stream-draw vertex buffer of the same size.
 * create sizes both; the caller fills the records through the accessors, then upload copies them
 * all at once through a write-only mapping.
 */
#include "shared/ParticleSystem.h"

#include <cstring>
#include <new>
#include <string>

#include "core/Logger.h"
#include "rend/BufferObject.h"

namespace qm {

using namespace ember;

namespace {
const char* const kSource = "quillmoor/shared/ParticleSystem";
}  // namespace

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem() = default;

bool ParticleSystem::create(int32_t count) {
    // At the limit of 2^21 particles the buffer takes 2^21 * 48 = 100663296 bytes, well within
    // GLsizeiptr.
    if (count < 0 || count > MaxParticles) {
        Logger::instance().writeLocated(kSource, "ParticleSystem::create", __LINE__,
                                        "Refused a system of " + std::to_string(count) + " particles");
        return false;
    }
    // The nothrow new returns null instead of throwing, so running out of memory becomes a logged
    // false. A count of 0 still yields a valid empty array.
    std::unique_ptr<Particle[]> records(new (std::nothrow) Particle[static_cast<size_t>(count)]);
    if (!records) {
        Logger::instance().writeLocated(kSource, "ParticleSystem::create", __LINE__,
                                        "Out of memory for " + std::to_string(count) + " particles");
        return false;
    }
    particles_ = std::move(records);
    size_ = count;
    // With no particles no buffer is made, and any earlier buffer is kept; upload then succeeds
    // without copying.
    if (count == 0) return true;

    Ref<VertexBuffer> buffer(new VertexBuffer());
    buffer->setStride(RecordBytes);
    buffer->addAttribute(AttributeSemantic::Position, 0, 3);
    buffer->addAttribute(AttributeSemantic::Normal, 12, 3);
    buffer->addAttribute(AttributeSemantic::Color, 24, 3);
    buffer->addAttribute(AttributeSemantic::Tangent, 36, 3);
    buffer->create();
    // Multiplying after widening to GLsizeiptr keeps the product from overflowing int32_t.
    buffer->bufferData(BufferUsage::StreamDraw, static_cast<GLsizeiptr>(count) * RecordBytes, nullptr);
    buffer->unbind();
    vertexBuffer_ = buffer;
    return true;
}

bool ParticleSystem::upload() {
    if (!vertexBuffer_) {
        Logger::instance().writeLocated(kSource, "ParticleSystem::upload", __LINE__, "No particle buffer");
        return false;
    }
    if (size_ == 0) return true;
    // The buffer is bound here, because create left it unbound and the mapping needs it bound.
    vertexBuffer_->bind();
    void* target = vertexBuffer_->map(MapAccess::WriteOnly);
    if (!target) {
        vertexBuffer_->unbind();
        Logger::instance().writeLocated(kSource, "ParticleSystem::upload", __LINE__,
                                        "Unable to map the particle buffer");
        return false;
    }
    // size_ * 48 bytes matches the array exactly, because the record size is fixed at 48 bytes.
    std::memcpy(target, particles_.get(), static_cast<size_t>(size_) * RecordBytes);
    const bool unmapped = vertexBuffer_->unmap();
    vertexBuffer_->unbind();
    return unmapped;
}

}  // namespace qm
