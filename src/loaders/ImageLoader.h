#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <string>
#include <vector>

#include "core/Object.h"
#include "loaders/Loader.h"
#include "rend/Texture.h"

namespace ember {

class Texture3D;

// A decoded image: height rows of width x channels bytes, stored bottom-up
// (the first row of the file is the last row of the buffer, matching GL's
// lower-left origin). Owns its pixel buffer.
struct DecodedImage {
    DecodedImage() = default;
    ~DecodedImage() { std::free(pixels); }
    DecodedImage(const DecodedImage&) = delete;
    DecodedImage& operator=(const DecodedImage&) = delete;
    DecodedImage(DecodedImage&& o) noexcept { *this = std::move(o); }
    DecodedImage& operator=(DecodedImage&& o) noexcept {
        if (this != &o) {
            std::free(pixels);
            pixels = o.pixels;
            width = o.width;
            height = o.height;
            channels = o.channels;
            format = o.format;
            o.pixels = nullptr;
        }
        return *this;
    }
    size_t rowBytes() const { return static_cast<size_t>(width) * static_cast<size_t>(channels); }
    size_t byteSize() const { return rowBytes() * static_cast<size_t>(height); }

    uint8_t* pixels = nullptr;  // malloc'd
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    TextureFormat format = TextureFormat::None;
};

// One mipmap level below a decoded image: width x height pixels of the image's
// channel count, rows bottom-up like the image's.
struct MipLevel {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// An image decoded ahead of the texture made from it: level 0 and, when the
// loader that prepared it had mipmaps() set, every level below it down to 1 x 1.
struct PreparedImage {
    DecodedImage image;
    std::vector<MipLevel> levels;
};

// Image loaders turn image files into textures. Decoders refuse images larger
// than MaxDimension on a side or MaxImageBytes decoded, before allocating.
class ImageLoader : public Loader {
public:
    static constexpr uint32_t MaxDimension = 65536;
    // 128 MiB: a 8192 x 4096 RGBA image, four times our largest texture. A
    // header is all it takes to ask for this much, before any pixel is read.
    static constexpr size_t MaxImageBytes = size_t(128) << 20;
    // Largest ancillary chunk (colour profile, compressed text) a decoder
    // allocates in one piece.
    static constexpr size_t MaxChunkBytes = size_t(8) << 20;

    explicit ImageLoader(std::string extensions) : Loader(std::move(extensions)) {}

    // Decodes an image strip of slices stacked vertically, each sliceHeight
    // rows tall, into a width x sliceHeight x (height / sliceHeight) texture;
    // slice 0 is the bottom slice of the image. Null on failure (logged).
    virtual Ref<Texture3D> loadTexture3D(const std::string& path, int32_t sliceHeight) = 0;
    // Decodes the file at path. False on failure (logged where the format says so).
    virtual bool readImage(const std::string& path, DecodedImage& image) = 0;
    // Texture from an encoded image in memory (size bytes, never read past).
    // Null on failure or when the format does not support it.
    virtual Ref<Texture> loadTextureFromMemory(const void* bytes, size_t size) = 0;
    // Texture from an already open stream; null on failure or when unsupported.
    virtual Ref<Texture> loadTextureFromStream(std::istream& in) = 0;
    // A Texture1D when the image is at most one row tall, else a Texture2D;
    // null on failure.
    virtual Ref<Texture> loadTexture(const std::string& path) = 0;

    // When set, every Texture2D made gets its whole mipmap chain from the
    // decoded pixels (see nextMipLevel) instead of level 0 alone: no driver
    // pass has to build it, which on a software rasteriser costs more than the
    // decoding itself. Off by default.
    bool mipmaps() const { return mipmaps_; }
    void setMipmaps(bool mipmaps) { mipmaps_ = mipmaps; }

    // The mipmap level below an 8-bit image of w x h pixels of the given
    // channel count: max(1, w / 2) x max(1, h / 2), each texel sampled
    // bilinearly at its centre mapped into the level above, which is the mean
    // of 2 x 2 texels where a size is even (what glGenerateMipmap's linear
    // filtering gives), rounded to the nearest byte. Fills dst and its size.
    static void nextMipLevel(const uint8_t* src, int32_t w, int32_t h, int32_t channels,
                             std::vector<uint8_t>& dst, int32_t& dw, int32_t& dh);

    // Decodes the file at path and, when mipmaps() is set and the image is
    // more than a row tall, builds its levels. Makes no GL call, so a loader
    // of its own may do this on any thread (its lines are that thread's: see
    // Logger::Capture). False on failure, logged as readImage logs it.
    bool prepareImage(const std::string& path, PreparedImage& prepared);
    // The texture loadTexture makes of the same file, from what prepareImage
    // gave: the image's levels are uploaded as they are, none is built here.
    // Frees the pixels. Null (logged) when the image is empty.
    Ref<Texture> createPreparedTexture(PreparedImage& prepared) const;

protected:
    // The name a loader's lines start with ("PNG", "JPEG").
    virtual const char* logPrefix() const = 0;
    // Creates and fills a Texture1D (height <= 1) or Texture2D from image (with
    // its mipmap chain when mipmaps() is set), logging "<prefix>: create
    // Texture1D/2D from resource (WxH C)". Frees the pixels.
    Ref<Texture> createTexture(const char* prefix, DecodedImage& image) const;
    // The same with the levels below the image given (none uploaded when null).
    Ref<Texture> createTexture(const char* prefix, DecodedImage& image,
                               const std::vector<MipLevel>* levels) const;
    // Creates and fills the Texture3D of a slice strip; null (logged) when the
    // slice height does not fit the image. Frees the pixels.
    static Ref<Texture3D> createTexture3D(const char* prefix, DecodedImage& image, int32_t sliceHeight);

private:
    bool mipmaps_ = false;
};

// The format of an 8-bit image with 1 to 4 channels (R8, RG8, RGB8, RGBA8).
TextureFormat formatForChannels(int32_t channels);

}  // namespace ember
