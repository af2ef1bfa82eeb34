#pragma once
// Evaluates a loaded envelope the way a part's update may meet it: at and
// around every key, across the demo's beats, and far outside them (every pre
// and post behaviour, infinities and NaN included). The sum only keeps the
// calls from being optimised away.
#include <cmath>

#include "scene/Envelope.h"

namespace ember::fuzz {

inline float sweepEnvelope(const Envelope* envelope) {
    if (!envelope) return 0.0f;
    volatile float sum = 0.0f;
    for (const Envelope::Key* k = envelope->firstKey(); k; k = k->next) {
        for (float dt : {-1.0e-3f, 0.0f, 1.0e-3f}) sum = sum + envelope->evaluate(k->time + dt);
    }
    for (int i = -64; i <= 320; i += 3) sum = sum + envelope->evaluate(static_cast<float>(i) + 0.37f);
    for (float t : {-1.0e30f, -1.0e6f, -0.0f, 1.0e6f, 1.0e30f, INFINITY, -INFINITY, NAN})
        sum = sum + envelope->evaluate(t);
    return sum;
}

}  // namespace ember::fuzz
