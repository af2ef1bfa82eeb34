/*
 * Turns decoded 8-bit images into GL textures and builds their mipmap chains on the CPU.
 * prepareImage decodes a file and builds its levels without any GL call, and createPreparedTexture
 * later uploads that result. createTexture builds the levels and uploads them in a single call.
 * Images at most one row tall become a Texture1D with no levels, taller ones a Texture2D. A strip
 * of slices becomes a Texture3D. Each create function resets the image it was given, which frees
 * its pixels. TightUnpack sets packed row alignment for the duration of every upload.
 */
#include "loaders/ImageLoader.h"

#include <algorithm>
#include <cmath>

#include "core/Logger.h"
#include "rend/DeviceError.h"
#include "rend/Texture1D.h"
#include "rend/Texture2D.h"
#include "rend/Texture3D.h"

namespace ember {

// Maps an 8-bit channel count to its texture format; any count outside 1 to 4 gives
// TextureFormat::None.
TextureFormat formatForChannels(int32_t channels) {
    switch (channels) {
        case 1:
            return TextureFormat::R8;
        case 2:
            return TextureFormat::RG8;
        case 3:
            return TextureFormat::RGB8;
        case 4:
            return TextureFormat::RGBA8;
        default:
            return TextureFormat::None;
    }
}

namespace {

// Rows of 1- and 3-byte pixels are not 4-byte aligned; tell GL they are packed.
struct TightUnpack {
    // Saves the current unpack alignment before setting it to 1, so uploads in the enclosing scope
    // read rows without padding: a 3-pixel RGB row is 9 bytes, which an alignment of 4 would read
    // as 12.
    TightUnpack() {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &saved);
        EMBER_GL_CHECK();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        EMBER_GL_CHECK();
    }
    // Restores the alignment saved by the constructor when the scope ends, after the uploads made
    // under it.
    ~TightUnpack() {
        glPixelStorei(GL_UNPACK_ALIGNMENT, saved);
        EMBER_GL_CHECK();
    }
    // The alignment in effect before construction, written back by the destructor.
    GLint saved = 4;
};

}  // namespace

void ImageLoader::nextMipLevel(const uint8_t* src, int32_t w, int32_t h, int32_t channels,
                               std::vector<uint8_t>& dst, int32_t& dw, int32_t& dh) {
    // Halving truncates and never goes below 1: 5 x 1 gives 2 x 1, and 1 x 1 stays 1 x 1.
    dw = std::max(1, w / 2);
    dh = std::max(1, h / 2);
    dst.resize(size_t(dw) * size_t(dh) * size_t(channels));
    // One odd size is enough to send the whole level through the bilinear taps below.
    if (w % 2 == 0 && h % 2 == 0) {
        // Both sizes even: every texel centre falls between four texels at
        // weights of one half, and the bilinear sample below rounds to exactly
        // (a + b + c + d + 2) / 4.
        const size_t row = size_t(w) * size_t(channels);
        const size_t outRow = size_t(dw) * size_t(channels);
        for (int32_t y = 0; y < dh; ++y) {
            const uint8_t* r0 = src + size_t(2 * y) * row;
            const uint8_t* r1 = r0 + row;
            uint8_t* out = dst.data() + size_t(y) * outRow;
            for (int32_t x = 0; x < dw; ++x) {
                // Byte offsets of the left and right texel of the pair starting at source column
                // 2x.
                const size_t a = size_t(2 * x) * size_t(channels);
                const size_t b = a + size_t(channels);
                for (int32_t c = 0; c < channels; ++c)
                    out[size_t(x) * channels + c] =
                        uint8_t((unsigned(r0[a + c]) + r0[b + c] + r1[a + c] + r1[b + c] + 2u) >> 2);
            }
        }
        return;
    }
    // Source texel pair and the second one's weight along one axis.
    struct Tap {
        int32_t a, b;
        float t;
    };
    // For each of dn output texels along an axis of n source texels, maps its centre into the
    // source and keeps the two neighbouring texels and the fraction between them. With n = 5 and
    // dn = 2, texel 0 centres at 0.75 (texels 0 and 1, t = 0.75) and texel 1 at 3.25 (texels 3 and
    // 4, t = 0.25).
    auto taps = [](int32_t n, int32_t dn) {
        std::vector<Tap> out(static_cast<size_t>(dn));
        for (int32_t i = 0; i < dn; ++i) {
            const float c = (float(i) + 0.5f) * float(n) / float(dn) - 0.5f;
            const float f = std::floor(c);
            const int32_t a = std::clamp(int32_t(f), 0, n - 1);
            // b is clamped too, so with n = 1 both taps are texel 0 with t = 0, and that axis is
            // copied unchanged.
            out[size_t(i)] = {a, std::min(a + 1, n - 1), c - f};
        }
        return out;
    };
    // Taps are computed once per axis and shared by every row and column.
    const std::vector<Tap> xs = taps(w, dw), ys = taps(h, dh);
    const size_t row = size_t(w) * size_t(channels);
    for (int32_t y = 0; y < dh; ++y) {
        const Tap& ty = ys[size_t(y)];
        const uint8_t* r0 = src + size_t(ty.a) * row;
        const uint8_t* r1 = src + size_t(ty.b) * row;
        uint8_t* out = dst.data() + size_t(y) * size_t(dw) * size_t(channels);
        for (int32_t x = 0; x < dw; ++x) {
            const Tap& tx = xs[size_t(x)];
            for (int32_t c = 0; c < channels; ++c) {
                const float top = float(r0[size_t(tx.a) * channels + c]) * (1.0f - tx.t) +
                                  float(r0[size_t(tx.b) * channels + c]) * tx.t;
                const float bottom = float(r1[size_t(tx.a) * channels + c]) * (1.0f - tx.t) +
                                     float(r1[size_t(tx.b) * channels + c]) * tx.t;
                const float v = top * (1.0f - ty.t) + bottom * ty.t;
                // Adding 0.5 rounds to the nearest byte before the truncating cast, and the min
                // keeps the value within byte range.
                out[size_t(x) * channels + c] = static_cast<uint8_t>(std::min(255.0f, v + 0.5f));
            }
        }
    }
}

namespace {

// Every level below an image, each built from the one above it.
std::vector<MipLevel> buildLevels(const DecodedImage& image) {
    // Level 0 stays in the image and is not copied. Each pass takes the level just built as its
    // source, until both sizes reach 1: a 4 x 3 image gives two levels, 2 x 1 and then 1 x 1.
    std::vector<MipLevel> levels;
    const uint8_t* src = image.pixels;
    int32_t w = image.width, h = image.height;
    while (w > 1 || h > 1) {
        MipLevel level;
        ImageLoader::nextMipLevel(src, w, h, image.channels, level.pixels, level.width, level.height);
        levels.push_back(std::move(level));
        // Points src at the pixels of the level just stored, which are the input of the next pass.
        src = levels.back().pixels.data();
        w = levels.back().width;
        h = levels.back().height;
    }
    return levels;
}

}  // namespace

bool ImageLoader::prepareImage(const std::string& path, PreparedImage& prepared) {
    // Reset first, so a failed read leaves prepared empty instead of holding an earlier image.
    prepared = PreparedImage();
    if (!readImage(path, prepared.image)) return false;
    // Only images more than a row tall get levels, since only those become a Texture2D.
    if (mipmaps_ && prepared.image.height > 1) prepared.levels = buildLevels(prepared.image);
    return true;
}

Ref<Texture> ImageLoader::createPreparedTexture(PreparedImage& prepared) const {
    Ref<Texture> texture = createTexture(logPrefix(), prepared.image, &prepared.levels);
    // The levels have been uploaded by now, so clearing them frees their memory; createTexture has
    // already reset the image.
    prepared.levels.clear();
    return texture;
}

Ref<Texture> ImageLoader::createTexture(const char* prefix, DecodedImage& image) const {
    std::vector<MipLevel> levels;
    // Same condition as prepareImage, so both paths build the same texture from the same file.
    if (mipmaps_ && image.height > 1) levels = buildLevels(image);
    return createTexture(prefix, image, &levels);
}

Ref<Texture> ImageLoader::createTexture(const char* prefix, DecodedImage& image,
                                        const std::vector<MipLevel>* levels) const {
    // An image without pixels or with a size of zero or less makes no texture, but it is still
    // reset, as on success.
    if (!image.pixels || image.width <= 0 || image.height <= 0) {
        Logger::instance().writeFormatted("%s: no image to make a texture of", prefix);
        image = DecodedImage();
        return Ref<Texture>();
    }
    Ref<Texture> result;
    // Declared before any upload, so alignment 1 covers uploadData and every uploadLevel and is
    // restored on return.
    TightUnpack unpack;
    if (image.height <= 1) {
        Logger::instance().writeFormatted("%s: create Texture1D from resource (%dx%d %d)", prefix,
                                          image.width, image.height, image.channels);
        Ref<Texture1D> texture(new Texture1D);
        texture->create(image.width, image.format);
        texture->bind();
        texture->uploadData(image.pixels);
        texture->unbind();
        result = texture;
    } else {
        Logger::instance().writeFormatted("%s: create Texture2D from resource (%dx%d %d)", prefix,
                                          image.width, image.height, image.channels);
        Ref<Texture2D> texture(new Texture2D);
        texture->create(image.width, image.height, image.format);
        texture->bind();
        texture->uploadData(image.pixels);
        if (levels) {
            // Level 0 is the image itself, so the given levels are numbered from 1 in their stored
            // order.
            int32_t level = 1;
            for (const MipLevel& below : *levels)
                texture->uploadLevel(level++, below.width, below.height, below.pixels.data());
        }
        texture->unbind();
        result = texture;
    }
    image = DecodedImage();
    return result;
}

Ref<Texture3D> ImageLoader::createTexture3D(const char* prefix, DecodedImage& image, int32_t sliceHeight) {
    // A slice height of zero or less, or taller than the image, would leave no whole slice.
    if (sliceHeight <= 0 || sliceHeight > image.height) {
        Logger::instance().writeFormatted("%s: slice height %d does not fit an image %d rows tall", prefix,
                                          sliceHeight, image.height);
        image = DecodedImage();
        return Ref<Texture3D>();
    }
    // Integer division: a 70-row image with slices of 16 rows gives a depth of 4.
    const int32_t depth = image.height / sliceHeight;
    Logger::instance().writeFormatted("%s: create Texture3D from resource (%dx%dx%d %d)", prefix, image.width,
                                      image.height, depth, image.channels);
    TightUnpack unpack;
    Ref<Texture3D> texture(new Texture3D);
    texture->create(image.width, sliceHeight, depth, image.format);
    texture->bind();
    // Only width x sliceHeight x depth rows are read; a remainder of rows that
    // does not fill a whole slice stays unused.
    texture->uploadData(image.pixels);
    texture->unbind();
    // Frees the pixels after the upload, as the 1D and 2D paths do.
    image = DecodedImage();
    return texture;
}

}  // namespace ember
