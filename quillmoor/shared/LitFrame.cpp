/*
 * Copies what the deferred scene's light passes leave behind (state set, inverse target size, five
 * projection coefficients) into one LitFrame, together with the caller's device, view and beat.
 */
#include "shared/LitFrame.h"

#include <algorithm>

#include "lighting/DeferredScene.h"

namespace qm {

LitFrame LitFrame::of(const ember::DeferredScene& scene, ember::Device* device, const ember::Mat4& view,
                      float beat) {
    LitFrame frame;
    frame.device = device;
    frame.view = view;
    frame.beat = beat;
    frame.states = scene.stateSet();
    std::copy(scene.inverseSize(), scene.inverseSize() + 2, frame.inverseSize);
    std::copy(scene.projCoeffs, scene.projCoeffs + 5, frame.projCoeffs);
    return frame;
}

}  // namespace qm
