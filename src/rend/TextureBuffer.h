#pragma once
#include "rend/BufferObject.h"
#include "rend/Texture.h"

namespace ember {

// Exposes a buffer object to shaders as a buffer texture: RGBA32F, four
// floats (16 bytes) per texel, or one unsigned integer per texel.
class TextureBuffer : public Texture {
public:
    TextureBuffer() : Texture(TextureType::TextureBuffer) {}
    ~TextureBuffer() override;

    // Holds buffer (releasing the previous one), generates the texture and
    // attaches the buffer's store as RGBA32F. Leaves the texture unbound;
    // always returns true.
    bool setBuffer(BufferObject* buffer);
    // The same with the store read as one 32-bit unsigned integer per texel
    // (GL_R32UI), as an image's atomics need it; format() is None.
    bool setIntegerBuffer(BufferObject* buffer);

    BufferObject* buffer() const { return buffer_.get(); }

private:
    void attach(BufferObject* buffer, TextureFormat format, GLenum internalFormat);

    Ref<BufferObject> buffer_;
};

}  // namespace ember
