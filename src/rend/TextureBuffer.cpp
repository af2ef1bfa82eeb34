/*
 * Attaches a buffer object's store to a buffer texture, read either as four floats or as one
 * unsigned integer per texel.
 */
#include "rend/TextureBuffer.h"

#include "rend/DeviceError.h"

namespace ember {

namespace {
const char* const kSource = "src/rend/TextureBuffer";
const char* const kCreate = "TextureBuffer::create";
}  // namespace

TextureBuffer::~TextureBuffer() = default;

bool TextureBuffer::setBuffer(BufferObject* buffer) {
    attach(buffer, TextureFormat::RGBA32F, GL_RGBA32F);
    return true;
}

bool TextureBuffer::setIntegerBuffer(BufferObject* buffer) {
    attach(buffer, TextureFormat::None, GL_R32UI);
    return true;
}

void TextureBuffer::attach(BufferObject* buffer, TextureFormat format, GLenum internalFormat) {
    buffer_ = buffer;
    setFormat(format);
    generate(kCreate);
    // A null buffer passes store 0. Example: a 1024-byte buffer gives 64 RGBA32F texels or 256
    // R32UI texels.
    glTexBuffer(GL_TEXTURE_BUFFER, internalFormat, buffer ? buffer->glName() : 0);
    checkGLError(__LINE__, kCreate, kSource);
    unbind();
}

}  // namespace ember
