/*
 * Sorts lights as the scene loader creates them, counting qualifying projectors across calls in
 * the order the loader passes them. Each qualifying projector is appended to the borrowed light
 * list, and the first ShadowMaps of them are wired to a registered framebuffer and texture found
 * by one shared name. Every other light gets a fixed intensity.
 */
#include "parts/TunnelLightNodeOp.h"

#include <cstdio>

#include "rend/Framebuffer.h"
#include "rend/Registry.h"
#include "rend/Texture.h"
#include "scene/Light.h"
#include "scene/Node.h"
#include "scene/ProjectiveLight.h"

namespace qm {

using namespace ember;

TunnelLightNodeOp::TunnelLightNodeOp(std::vector<Ref<Node>>* lights,
                                     std::vector<Ref<Framebuffer>>* framebuffers)
    : lights_(lights), framebuffers_(framebuffers) {}

void TunnelLightNodeOp::process(Ref<Node> node, const SceneItem& item) {
    if (!node || item.kind != SceneItem::LightItem || !node->isLight()) return;
    Light* light = static_cast<Light*>(node.get());
    // Projected-image lights only: a fixed-image projector (type 6) counts
    // among the others.
    if (item.lightType != 5 || light->kind() != Light::Projective) {
        light->setIntensity(OtherIntensity);
        return;
    }
    // The projector is collected before the count check, so projectors past the limit are in the
    // light list but not in the framebuffer list, and the two lists differ in length.
    if (lights_) lights_->push_back(node);
    ++count_;
    // count_ is 1-based here: the fourth projector passes (4 > 4 is false) and gets
    // spotlight_sm_04, while the fifth has shadow casting turned off.
    if (count_ > ShadowMaps) {
        light->castsShadow = false;
        return;
    }
    char name[32];
    // The same name keys both registries, which pairs each framebuffer with the texture read as
    // its shadow map.
    std::snprintf(name, sizeof(name), "spotlight_sm_%02d", static_cast<int>(count_));
    if (framebuffers_) framebuffers_->push_back(framebufferRegistry().get(name));
    // The cast depends on the kind check above, which returns for every light that is not
    // Projective.
    ProjectiveLight* projector = static_cast<ProjectiveLight*>(light);
    projector->texture = textureRegistry().get("white");
    projector->castsShadow = true;
    projector->shadowMap = textureRegistry().get(name);
}

}  // namespace qm
