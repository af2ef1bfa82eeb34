#include "application/FrameSurface.h"

namespace ember {

FrameSurface::Placement FrameSurface::fit(int32_t frameWidth, int32_t frameHeight, int32_t width,
                                          int32_t height) {
    Placement p;
    if (frameWidth <= 0 || frameHeight <= 0 || width <= 0 || height <= 0) return p;
    // Compare the aspects in 64 bits: width * frameHeight overflows 32 bits
    // long before any display does.
    const int64_t wide = static_cast<int64_t>(width) * frameHeight;
    const int64_t tall = static_cast<int64_t>(height) * frameWidth;
    if (wide >= tall) {  // the destination is wider: bars left and right
        p.height = height;
        p.width =
            static_cast<int32_t>((static_cast<int64_t>(height) * frameWidth + frameHeight / 2) / frameHeight);
    } else {  // taller: bars top and bottom
        p.width = width;
        p.height =
            static_cast<int32_t>((static_cast<int64_t>(width) * frameHeight + frameWidth / 2) / frameWidth);
    }
    if (p.width > width) p.width = width;
    if (p.height > height) p.height = height;
    p.x = (width - p.width + 1) / 2;
    p.y = (height - p.height + 1) / 2;
    return p;
}

}  // namespace ember
