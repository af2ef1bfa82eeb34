#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace embertest {

// The pictures tests keep under build/review/ for people to look at: a saved
// picture that is not the frame it was made from (empty, flipped, another
// size or channel layout) fails the test that saved it.
class ReviewImage {
public:
    // Decodes the PNG at path and compares it with pixels (width x height,
    // channels 3 or 4 bytes per pixel, rows bottom-up as GL reads them when
    // bottomUp is set, top-down otherwise). True when every byte matches;
    // otherwise false with the first difference in why.
    static bool matches(const std::string& path, int width, int height, int channels,
                        const std::vector<uint8_t>& pixels, bool bottomUp, std::string* why);
};

}  // namespace embertest
