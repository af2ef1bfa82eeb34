#include "shared/VoxelScape.h"

#include <vector>

#include "rend/BufferObject.h"
#include "rend/DeviceError.h"
#include "rend/Query.h"
#include "rend/TextureBuffer.h"

namespace qm {

using namespace ember;

namespace {

const char* const kSource = "quillmoor/shared/VoxelScape";

// The process's own reference to the capture buffer. Held through a function
// so that it is created on first use, on the GL thread.
Ref<VertexBuffer>& processBuffer() {
    static Ref<VertexBuffer> buffer;
    return buffer;
}

// Scapes that currently hold the buffer; the last one to let go drops the
// process's reference.
int32_t& holders() {
    static int32_t count = 0;
    return count;
}

}  // namespace

VoxelScape::VoxelScape() = default;

VoxelScape::~VoxelScape() {
    reset();
}

VertexBuffer* VoxelScape::sharedBuffer() {
    return processBuffer().get();
}

bool VoxelScape::initiate() {
    reset();
    query_ = new Query(QueryTarget::TransformFeedbackPrimitivesWritten);
    query_->create();
    bufferSize_ = BufferBytes;
    Ref<VertexBuffer>& shared = processBuffer();
    if (!shared) {
        shared = new VertexBuffer();
        shared->setStride(PointBytes);
        shared->addAttribute(AttributeSemantic::Position, 0, 4);
        shared->create();
        shared->bufferData(BufferUsage::DynamicDraw, BufferBytes, nullptr);
        shared->unbind();
    }
    buffer_ = shared;
    ++holders();
    texture_ = new TextureBuffer();
    texture_->setBuffer(buffer_.get());

    // Contents undefined: every pass clears the table first.
    claimStore_ = new BufferObject(BufferTarget::Texture);
    claimStore_->create();
    claimStore_->bufferData(BufferUsage::DynamicDraw, static_cast<GLsizeiptr>(ClaimSlots * sizeof(uint32_t)),
                            nullptr);
    claimStore_->unbind();
    claims_ = new TextureBuffer();
    claims_->setIntegerBuffer(claimStore_.get());
    count_ = 0;
    return true;
}

bool VoxelScape::prepareClaims() {
    if (!claims_ || !claimStore_) return false;
    claimStore_->bind();
    if (GLEW_ARB_clear_buffer_object) {
        // No data: every word becomes 0, an empty slot.
        glClearBufferData(GL_TEXTURE_BUFFER, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, nullptr);
        checkGLError(__LINE__, "VoxelScape::prepareClaims", kSource);
    } else {
        static const std::vector<uint32_t> empty(static_cast<size_t>(ClaimSlots), 0u);
        glBufferSubData(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(empty.size() * sizeof(uint32_t)),
                        empty.data());
        checkGLError(__LINE__, "VoxelScape::prepareClaims", kSource);
    }
    claimStore_->unbind();
    glBindImageTexture(0, claims_->glName(), 0, GL_FALSE, 0, GL_READ_WRITE, GL_R32UI);
    checkGLError(__LINE__, "VoxelScape::prepareClaims", kSource);
    return true;
}

void VoxelScape::finishClaims() {
    glBindImageTexture(0, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_R32UI);
    checkGLError(__LINE__, "VoxelScape::finishClaims", kSource);
    // The shader's atomics land before the next pass clears the table.
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
    checkGLError(__LINE__, "VoxelScape::finishClaims", kSource);
}

void VoxelScape::reset() {
    count_ = 0;
    bufferSize_ = 0;
    const bool held = static_cast<bool>(buffer_);
    buffer_.reset();
    texture_.reset();
    claims_.reset();
    claimStore_.reset();
    query_.reset();
    if (held && --holders() == 0) processBuffer().reset();
}

}  // namespace qm
