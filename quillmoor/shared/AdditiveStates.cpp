/*
 * Builds the additive blend, depth-off and cull-off state objects from default-constructed ones,
 * changing only the fields set here; apply pushes all three to a device and does nothing for a
 * null device.
 */
#include "shared/AdditiveStates.h"

namespace qm {

using namespace ember;

BlendState AdditiveStates::blend() {
    BlendState state;
    state.enabled = true;
    state.equation = BlendEquation::Add;
    state.srcColor = BlendFactor::One;
    state.dstColor = BlendFactor::One;
    // Bit 0 only, so draw buffer 0 is the only one that blends.
    state.drawBufferMask = 1;
    return state;
}

DepthStencilState AdditiveStates::depthStencil() {
    DepthStencilState state;
    state.depthTest = false;
    state.depthWrite = false;
    return state;
}

RasterizerState AdditiveStates::rasterizer() {
    RasterizerState state;
    state.cullEnabled = false;
    return state;
}

void AdditiveStates::apply(Device* device) {
    if (!device) return;
    device->setBlendState(blend());
    device->setDepthStencilState(depthStencil());
    device->setRasterizerState(rasterizer());
}

}  // namespace qm
