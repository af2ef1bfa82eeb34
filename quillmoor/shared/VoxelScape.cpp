#include "shared/VoxelScape.h"

#include "rend/BufferObject.h"
#include "rend/Query.h"
#include "rend/TextureBuffer.h"

namespace qm {

using namespace ember;

namespace {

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
    count_ = 0;
    return true;
}

void VoxelScape::reset() {
    count_ = 0;
    bufferSize_ = 0;
    const bool held = static_cast<bool>(buffer_);
    buffer_.reset();
    texture_.reset();
    query_.reset();
    if (held && --holders() == 0) processBuffer().reset();
}

}  // namespace qm
