#pragma once
#include "scene/EnvelopeController.h"

namespace ember {

// Hides an object while its dissolve envelope is above one half.
class ObjectDissolveController : public EnvelopeController {
public:
    // Holds a reference to the dissolve envelope (0 visible, 1 dissolved).
    explicit ObjectDissolveController(Envelope* dissolve);

    // enabled = not (e(t) > 0.5).
    void update(Node& node, float time) override;
};

}  // namespace ember
