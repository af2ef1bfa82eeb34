/*
 * Each setter stores one optional setting and returns the look, so calls chain, and a repeated
 * call replaces the earlier value. engine() builds a fresh composite engine, writes only the
 * settings that were set, leaves every other value at the engine's own initial value, and
 * refreshes its variant last.
 */
#include "CompositeLook.h"

#include <algorithm>

#include "post/BlitEngine.h"
#include "post/GlowEngine.h"
#include "post/SSAOEngine.h"

namespace qmgen {

using ember::BlitEngine;

CompositeLook& CompositeLook::glow(int32_t passes, const std::array<float, 4>& colour) {
    glow_ = Glow{passes, colour};
    return *this;
}

CompositeLook& CompositeLook::depthOfField(const std::array<float, 3>& focus) {
    focus_ = focus;
    return *this;
}

CompositeLook& CompositeLook::blurPasses(int32_t passes) {
    blurPasses_ = passes;
    return *this;
}

CompositeLook& CompositeLook::lutFade(float fade) {
    lutFade_ = fade;
    return *this;
}

CompositeLook& CompositeLook::gamma(float gamma, float exposure) {
    gamma_ = std::array<float, 2>{gamma, exposure};
    return *this;
}

CompositeLook& CompositeLook::distortion(const std::array<float, 3>& params) {
    distortion_ = params;
    return *this;
}

CompositeLook& CompositeLook::grain(float strength) {
    grain_ = strength;
    return *this;
}

CompositeLook& CompositeLook::ambientOcclusion(float radius, float attPower) {
    occlusion_ = Occlusion{radius, attPower};
    return *this;
}

ember::Ref<BlitEngine> CompositeLook::engine() const {
    ember::Ref<BlitEngine> blit(new BlitEngine());
    // The effect objects are created first, because the glow colour and the occlusion settings
    // below are written into them.
    blit->createOfflineEffects();
    if (glow_) {
        blit->effectFlags[BlitEngine::SlotGlow] = true;
        blit->passCounts[BlitEngine::SlotGlow] = glow_->passes;
        std::copy(glow_->colour.begin(), glow_->colour.end(), blit->getGlowEngine()->color);
    }
    if (focus_) {
        // The flag of the depth-of-field stage sits in the slot named after
        // the SSAO (the engine's own numbering).
        blit->effectFlags[BlitEngine::SlotSSAO] = true;
        std::copy(focus_->begin(), focus_->end(), blit->dofParams);
    }
    // This is written even when no depth of field is set, so the blur pass count is kept with the
    // look either way.
    if (blurPasses_) blit->passCounts[BlitEngine::SlotBlur] = *blurPasses_;
    if (lutFade_) blit->lutFade = *lutFade_;
    if (gamma_) std::copy(gamma_->begin(), gamma_->end(), blit->gammaParams);
    if (distortion_) std::copy(distortion_->begin(), distortion_->end(), blit->distortParams);
    // Only the third noise parameter is written; the other noise values keep the engine's initial
    // values.
    if (grain_) blit->noiseParams[2] = *grain_;
    if (occlusion_) {
        ember::SSAOEngine* ssao = blit->getSSAOEngine();
        ssao->radius = occlusion_->radius;
        ssao->attPower = occlusion_->attPower;
    }
    // This runs after every flag and parameter above is written, so the variant reflects the final
    // set of stages.
    blit->updateVariant();
    return blit;
}

}  // namespace qmgen
