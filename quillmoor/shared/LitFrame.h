#pragma once
#include "core/Math.h"

namespace ember {
class DeferredScene;
class Device;
class StateSet;
}  // namespace ember

namespace qm {

// What drawing into a part's lit image needs of the frame, handed over in
// one value: the device with the light accumulation still bound, the
// camera's view, the beat, the scene's state set (to be told when states
// change behind its back), the inverse of the target's size and the five
// projection coefficients that rebuild view positions from the G-buffer.
struct LitFrame {
    ember::Device* device = nullptr;
    ember::Mat4 view;
    float beat = 0.0f;
    ember::StateSet* states = nullptr;
    float inverseSize[2] = {1.0f, 1.0f};
    float projCoeffs[5] = {1.0f, 1.0f, -1.0f, 0.0f, 1.0f};

    // The frame of scene as its render leaves it after the light passes.
    static LitFrame of(const ember::DeferredScene& scene, ember::Device* device, const ember::Mat4& view,
                       float beat);
};

}  // namespace qm
