#pragma once
#include <cstdint>

#include "core/Object.h"

namespace ember {

// What the window needs of a frame rendered off-screen: the scaled full
// screen draws the demo at its chosen size into one, and every swap scales it
// into the window. The rendering layer provides the implementation
// (OffscreenSurface); the window only creates, activates, presents and
// destroys it, so it stays free of the device classes.
class FrameSurface : public Object {
public:
    // Where a frame lands in a destination when it is scaled to fit with its
    // aspect kept: GL coordinates (origin bottom left), centred, the rest is bars.
    struct Placement {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        bool operator==(const Placement& o) const {
            return x == o.x && y == o.y && width == o.width && height == o.height;
        }
    };

    ~FrameSurface() override = default;

    // The largest frame of frameWidth x frameHeight's aspect that fits into
    // width x height, centred (odd leftovers put the extra pixel right / top).
    // All zero when any size is 0 or below.
    static Placement fit(int32_t frameWidth, int32_t frameHeight, int32_t width, int32_t height);

    // Creates the targets. False (logged) when the size exceeds the driver's
    // limits or the target cannot be made.
    virtual bool create(int32_t width, int32_t height) = 0;
    // Makes the surface the window's stand-in; deactivate restores the window.
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    // Releases the GL objects (deactivating first).
    virtual void destroy() = 0;
    // Scales the frame into the window's own back buffer of width x height at
    // fit(), bars black. False without a surface or for an empty destination.
    virtual bool presentScaled(int32_t width, int32_t height) = 0;
};

}  // namespace ember
