#pragma once
// Builds ember::Envelope channels key by key, with times in song beats:
//
//     // A door that swings open on beat 300 with an eased stop, and a walk
//     // cycle (one stride every two beats) that repeats for ever:
//     auto door = EnvelopeBuilder().key(298, 0).key(300, 1.4f).ease().build();
//     auto thigh = EnvelopeBuilder().key(356, 0.45f).key(357, -0.45f).key(358, 0.45f)
//                      .behaviors(Envelope::Repeat, Envelope::Repeat).build();
//     auto pace = EnvelopeBuilder().key(356, 0, Envelope::Linear).key(358, 1.6f, Envelope::Linear)
//                     .behaviors(Envelope::OffsetRepeat, Envelope::OffsetRepeat).build();
//
// A key's shape says how the curve arrives at that key: TCB (the default, a
// smooth spline with tension/continuity/bias), Hermite and Bezier (explicit
// tangents), Linear, Stepped (hold the previous value until the key) and
// Bezier2 (explicit handles). Every shape and behaviour Envelope evaluates can
// be written and is read back unchanged.
#include <cstdint>
#include <vector>

#include "core/Object.h"
#include "scene/Envelope.h"

namespace qmgen {

class EnvelopeBuilder {
public:
    // Adds a key at beat with value, arriving by shape.
    EnvelopeBuilder& key(float beat, float value, int32_t shape = ember::Envelope::TCB);
    // Tension, continuity and bias of the last key (TCB keys).
    EnvelopeBuilder& tcb(float tension, float continuity, float bias);
    // The last key comes to rest: tension 1 makes its TCB tangents zero, so a
    // move into and out of it eases (a camera stop, a door reaching its frame).
    EnvelopeBuilder& ease();
    // Hermite/Bezier tangents of the last key: incoming (param[0]) and
    // outgoing (param[1]) slopes in value per span.
    EnvelopeBuilder& tangents(float incoming, float outgoing);
    // Bezier2 handles of the last key: incoming (time offset in beats, value
    // offset) into param[0], param[1]; outgoing into param[2], param[3].
    EnvelopeBuilder& handles(float inBeats, float inValue, float outBeats, float outValue);
    // Before the first key and after the last (Envelope::Behavior values).
    EnvelopeBuilder& behaviors(int32_t pre, int32_t post);

    // A new envelope with the keys so far (an empty one when none were added).
    ember::Ref<ember::Envelope> build() const;
    bool empty() const { return keys_.empty(); }

private:
    std::vector<ember::Envelope::Key> keys_;
    int32_t pre_ = ember::Envelope::Constant;
    int32_t post_ = ember::Envelope::Constant;
};

}  // namespace qmgen
