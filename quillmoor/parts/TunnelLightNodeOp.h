#pragma once
#include <cstdint>
#include <vector>

#include "LightwaveSceneLoader.h"
#include "core/Object.h"

namespace ember {
class Framebuffer;
}

namespace qm {

// The scene-loader hook of Tunnel's lights. Every projected-image light is
// collected (they all get a light cone); the first four, in file order, cast
// shadows: each gets the framebuffer "spotlight_sm_0N" to render into, its
// depth texture as shadow map and the plain "white" image, so the beam is
// shaped by its cone and the shadows alone. Later projective lights keep
// their own image and cast no shadow. Every other light is set to intensity
// 0.75 (one with an intensity envelope is driven by it afterwards).
class TunnelLightNodeOp : public ember::LightwaveSceneLoader::NodeOp {
public:
    // Shadow maps available to the projectors.
    static constexpr int32_t ShadowMaps = 4;
    static constexpr float OtherIntensity = 0.75f;

    // Both lists are borrowed and must outlive the hook.
    TunnelLightNodeOp(std::vector<ember::Ref<ember::Node>>* lights,
                      std::vector<ember::Ref<ember::Framebuffer>>* framebuffers);

    // A name that is not registered gives an empty framebuffer or texture
    // reference; the shadow pass skips a light without a framebuffer.
    void process(ember::Ref<ember::Node> node, const ember::SceneItem& item) override;

    int32_t count() const { return count_; }

private:
    std::vector<ember::Ref<ember::Node>>* lights_;
    std::vector<ember::Ref<ember::Framebuffer>>* framebuffers_;
    int32_t count_ = 0;
};

}  // namespace qm
