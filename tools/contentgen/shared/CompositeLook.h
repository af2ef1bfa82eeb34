#pragma once
// A part's composite look: the post-processing settings its parameter file
// carries, declared as one value. What a look leaves unset keeps the engine's
// own initial value (ember::BlitEngine's and its effects'), so a look names
// only what the part chose:
//
//     // Glow on the highlights, a shallow depth of field on the clouds.
//     const CompositeLook look = CompositeLook()
//                                    .glow(2, {0.55f, 0.5f, 0.45f, 0.6f})
//                                    .depthOfField({8.0f, 1.6f, 6.0f})
//                                    .blurPasses(2)
//                                    .lutFade(0.35f)
//                                    .gamma(1.0f, 1.6f)
//                                    .grain(0.035f)
//                                    .ambientOcclusion(0.12f, 1.5f);
//     savePartFile(*intro, look, dataDir + "/intro.dat");
#include <array>
#include <cstdint>
#include <optional>

#include "core/Object.h"

namespace ember {
class BlitEngine;
}

namespace qmgen {

class CompositeLook {
public:
    // The glow over the highlights: on, with its passes and its colour
    // (rgb and strength).
    CompositeLook& glow(int32_t passes, const std::array<float, 4>& colour);
    // The depth-of-field stage on: focus distance, the range kept sharp and
    // the range where the blur is full.
    CompositeLook& depthOfField(const std::array<float, 3>& focus);
    // Passes of the depth-of-field blur (stored with the look whether or not
    // the stage is on).
    CompositeLook& blurPasses(int32_t passes);
    // How much of the production gradient is graded over the picture.
    CompositeLook& lutFade(float fade);
    // The tone curve's gamma and the exposure before it.
    CompositeLook& gamma(float gamma, float exposure);
    // The screen distortion: strength (texture units), noise scale, scroll.
    CompositeLook& distortion(const std::array<float, 3>& params);
    // The film grain's strength.
    CompositeLook& grain(float strength);
    // The ambient occlusion's sampling radius and attenuation power.
    CompositeLook& ambientOcclusion(float radius, float attPower);

    // A composite engine with offline effects (no GL context needed) holding
    // the engine's initial values overlaid with this look, its variant
    // updated: what a part's save writes as its "BLIT" block.
    ember::Ref<ember::BlitEngine> engine() const;

private:
    struct Glow {
        int32_t passes;
        std::array<float, 4> colour;
    };
    struct Occlusion {
        float radius;
        float attPower;
    };

    std::optional<Glow> glow_;
    std::optional<std::array<float, 3>> focus_;
    std::optional<int32_t> blurPasses_;
    std::optional<float> lutFade_;
    std::optional<std::array<float, 2>> gamma_;
    std::optional<std::array<float, 3>> distortion_;
    std::optional<float> grain_;
    std::optional<Occlusion> occlusion_;
};

}  // namespace qmgen
