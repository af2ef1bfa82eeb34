#pragma once
#include "rend/Device.h"

namespace qm {

// The render states of what the parts draw into the lit image after the
// lights (dust, light cones, the end text): additive blending on draw buffer
// 0 only (equation add, factors one and one, all channels), depth test and
// depth writes off, face culling off. Everything else keeps the defaults.
class AdditiveStates {
public:
    static ember::BlendState blend();
    static ember::DepthStencilState depthStencil();
    static ember::RasterizerState rasterizer();
    // Sets all three on the device (the device issues GL calls only for what
    // differs from its cache).
    static void apply(ember::Device* device);
};

}  // namespace qm
