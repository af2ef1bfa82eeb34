#include "parts/WalkerSubModelImpostor.h"

namespace qm {

using namespace ember;

WalkerSubModelImpostor::WalkerSubModelImpostor(Node* source) : source_(source) {}

WalkerSubModelImpostor::~WalkerSubModelImpostor() = default;

void WalkerSubModelImpostor::preUpdate(float) {
    if (source_) transform = source_->transform;
}

void WalkerSubModelImpostor::postUpdate(float) {}

void WalkerSubModelImpostor::draw(Device& device, float time) {
    // Only a drawable has geometry to give; a source of another kind (a group
    // the scene file made) draws nothing here either.
    if (source_ && source_->isDrawable()) static_cast<Drawable*>(source_.get())->draw(device, time);
}

}  // namespace qm
