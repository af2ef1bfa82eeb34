/*
 * Creates a 2D texture of a given size and format and applies a sampling state: linear
 * minification, plus comparison for fixed-point depth formats. Level 0 is allocated for
 * uncompressed formats. Callers can then fill level 0 or single mip levels, or generate the chain.
 */
#include "rend/Texture2D.h"

#include "rend/DeviceError.h"

namespace ember {

namespace {
const char* const kSource = "src/rend/Texture2D";
}

bool Texture2D::create(int32_t width, int32_t height, TextureFormat format) {
    width_ = width;
    height_ = height;
    setFormat(format);
    generate("Texture2D::create");
    TextureState state = state_;
    // Linear minification samples only level 0, so the texture is complete without a mipmap chain.
    state.minFilter = TextureFilter::Linear;
    // Fixed-point depth targets are shadow maps: ready for comparison sampling.
    state.compare = format == TextureFormat::Depth16 || format == TextureFormat::Depth24 ||
                    format == TextureFormat::Depth32 || format == TextureFormat::Depth24Stencil8;
    setTextureState(state);
    // Null pixels allocate width_ x height_ without filling it; compressed formats get no storage
    // until data is uploaded.
    if (isUncompressedFormat(format)) uploadData(nullptr);
    unbind();
    return true;
}

void Texture2D::uploadData(const void* pixels) {
    const TextureFormatInfo& info = textureFormatInfo(format_);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(info.internalFormat), width_, height_, 0,
                 info.pixelFormat, info.pixelType, pixels);
    checkGLError(__LINE__, "Texture2D::uploadData", kSource);
}

// Each level takes its own size: a 256 x 256 base has 128 x 128 at level 1.
void Texture2D::uploadLevel(int32_t level, int32_t width, int32_t height, const void* pixels) {
    const TextureFormatInfo& info = textureFormatInfo(format_);
    glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(info.internalFormat), width, height, 0,
                 info.pixelFormat, info.pixelType, pixels);
    checkGLError(__LINE__, "Texture2D::uploadLevel", kSource);
}

void Texture2D::generateMipMaps() {
    bind();
    glGenerateMipmap(GL_TEXTURE_2D);
    checkGLError(__LINE__, "Texture2D::generateMipMaps", kSource);
    unbind();
}

}  // namespace ember
