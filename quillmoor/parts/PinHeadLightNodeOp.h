#pragma once
#include <vector>

#include "LightwaveSceneLoader.h"

namespace qm {

// The PinHead's hook for the scene's lights: collects the projective lights
// (light type 5, a projected image), each of which gets a visible cone.
class PinHeadLightNodeOp : public ember::LightwaveSceneLoader::NodeOp {
public:
    // targets: the part's projective lights (borrowed; must outlive the loading).
    explicit PinHeadLightNodeOp(std::vector<ember::Ref<ember::Node>>* targets) : targets(targets) {}

    // Lights (kind 1) of type 5: appended to targets. Nothing else changes.
    void process(ember::Ref<ember::Node> node, const ember::SceneItem& item) override;

    std::vector<ember::Ref<ember::Node>>* targets;
};

}  // namespace qm
