/*
 * Checks that a saved PNG decodes to exactly the given frame bytes, reporting in why the first
 * thing that differs: absence, decode failure, size or layout, byte count, or a pixel.
 */
#include "support/ReviewImage.h"

#include <fstream>
#include <iterator>

#include "loaders/PNGLoader.h"

namespace embertest {

bool ReviewImage::matches(const std::string& path, int width, int height, int channels,
                          const std::vector<uint8_t>& pixels, bool bottomUp, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    // The whole file is read; a missing file and an empty one both give no bytes.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        *why = path + " is missing or empty";
        return false;
    }
    ember::Ref<ember::PNGLoader> loader(new ember::PNGLoader);
    ember::DecodedImage image;
    if (!loader->readImageFromMemory(bytes.data(), bytes.size(), image)) {
        *why = path + " does not decode";
        return false;
    }
    if (image.width != width || image.height != height || image.channels != channels) {
        *why = path + " is " + std::to_string(image.width) + "x" + std::to_string(image.height) + " with " +
               std::to_string(image.channels) + " channels, not " + std::to_string(width) + "x" +
               std::to_string(height) + " with " + std::to_string(channels);
        return false;
    }
    const size_t row = static_cast<size_t>(width) * channels;
    if (pixels.size() != row * height) {
        *why =
            "the frame has " + std::to_string(pixels.size()) + " bytes for " + std::to_string(row * height);
        return false;
    }
    // The decoder stores rows bottom-up.
    for (int y = 0; y < height; ++y) {
        const uint8_t* saved = image.pixels + static_cast<size_t>(y) * row;
        // Saved row y counts from the bottom; a top-down frame holds it at height - 1 - y, so with
        // height 4 saved row 0 meets frame row 3.
        const uint8_t* frame = pixels.data() + static_cast<size_t>(bottomUp ? y : height - 1 - y) * row;
        for (size_t i = 0; i < row; ++i)
            if (saved[i] != frame[i]) {
                *why = path + " differs from its frame at pixel (" + std::to_string(i / channels) + ", " +
                       std::to_string(height - 1 - y) + " from the top)";
                return false;
            }
    }
    return true;
}

}  // namespace embertest
