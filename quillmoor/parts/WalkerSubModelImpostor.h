#pragma once
#include "core/Object.h"
#include "scene/Drawable.h"

namespace qm {

// Draws another node's geometry a second time, somewhere else in the tree:
// every frame it takes over the source's whole transform record, and its
// draw calls the source's draw, so the source's geometry appears at the
// source's place but under the render state of the impostor's own parent.
// Tunnel uses it to draw the road's reflection layer (created as a walker
// object) through the road's see-through material. The source may stay
// disabled: the impostor calls its draw directly.
class WalkerSubModelImpostor : public ember::Drawable {
public:
    // source: the node redrawn (held counted); null draws nothing.
    explicit WalkerSubModelImpostor(ember::Node* source);
    ~WalkerSubModelImpostor() override;

    // Copies the source's transform record (flags, components, local and
    // world matrices, world position) over its own. The node's update then
    // recomposes what the copied flags ask for, under its own parent.
    void preUpdate(float time) override;
    void postUpdate(float time) override;
    // The source's draw with the same arguments.
    void draw(ember::Device& device, float time) override;

    ember::Node* source() const { return source_.get(); }

private:
    ember::Ref<ember::Node> source_;
};

}  // namespace qm
