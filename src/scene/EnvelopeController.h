#pragma once
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "core/Math.h"
#include "scene/Controller.h"
#include "scene/Envelope.h"

namespace ember {

// A controller that replays envelopes (beats to values): it holds its
// channels by counted reference, and a missing (null) channel reads as the
// rest value its reader names.
class EnvelopeController : public Controller {
protected:
    explicit EnvelopeController(std::initializer_list<Envelope*> channels);
    ~EnvelopeController() override;

    // Channel i at time, or rest where it is null.
    float channel(size_t i, float time, float rest = 0.0f) const;
    // Channels first, first + 1 and first + 2 at time.
    Vec3 channels(size_t first, float time, float rest = 0.0f) const;

private:
    std::vector<Ref<Envelope>> channels_;
};

}  // namespace ember
