/*
 * Evaluates a derived controller's envelopes one channel at a time or three in a row, giving the
 * caller's rest value where a channel is null.
 */
#include "scene/EnvelopeController.h"

namespace ember {

EnvelopeController::EnvelopeController(std::initializer_list<Envelope*> channels)
    : channels_(channels.begin(), channels.end()) {}

EnvelopeController::~EnvelopeController() = default;

float EnvelopeController::channel(size_t i, float time, float rest) const {
    // i is not range-checked here, so it must be below the number of envelopes given to the
    // constructor.
    const Ref<Envelope>& e = channels_[i];
    return e ? e->evaluate(time) : rest;
}

Vec3 EnvelopeController::channels(size_t first, float time, float rest) const {
    return Vec3(channel(first, time, rest), channel(first + 1, time, rest), channel(first + 2, time, rest));
}

}  // namespace ember
