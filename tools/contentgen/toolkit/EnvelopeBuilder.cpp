/*
 * Collects Envelope keys in call order and copies them into a new Envelope on build. tcb, ease,
 * tangents and handles each edit only the most recently added key and do nothing before the first
 * key, while behaviors applies to the whole envelope.
 */
#include "EnvelopeBuilder.h"

namespace qmgen {

using ember::Envelope;

EnvelopeBuilder& EnvelopeBuilder::key(float beat, float value, int32_t shape) {
    Envelope::Key k;
    k.time = beat;
    k.value = value;
    k.shape = shape;
    keys_.push_back(k);
    return *this;
}

EnvelopeBuilder& EnvelopeBuilder::tcb(float tension, float continuity, float bias) {
    if (!keys_.empty()) {
        keys_.back().tension = tension;
        keys_.back().continuity = continuity;
        keys_.back().bias = bias;
    }
    return *this;
}

EnvelopeBuilder& EnvelopeBuilder::ease() {
    if (!keys_.empty()) keys_.back().tension = 1.0f;
    return *this;
}

EnvelopeBuilder& EnvelopeBuilder::tangents(float incoming, float outgoing) {
    if (!keys_.empty()) {
        // Hermite and Bezier slopes share param[0] and param[1] with the first two Bezier2 handle
        // values, so a later handles call overwrites them.
        keys_.back().param[0] = incoming;
        keys_.back().param[1] = outgoing;
    }
    return *this;
}

EnvelopeBuilder& EnvelopeBuilder::handles(float inBeats, float inValue, float outBeats, float outValue) {
    if (!keys_.empty()) {
        float* p = keys_.back().param;
        p[0] = inBeats;
        p[1] = inValue;
        p[2] = outBeats;
        p[3] = outValue;
    }
    return *this;
}

EnvelopeBuilder& EnvelopeBuilder::behaviors(int32_t pre, int32_t post) {
    pre_ = pre;
    post_ = post;
    return *this;
}

ember::Ref<Envelope> EnvelopeBuilder::build() const {
    ember::Ref<Envelope> e(new Envelope());
    // Keys reach addKey in the order they were added; nothing is sorted here.
    for (const Envelope::Key& k : keys_) e->addKey(k);
    e->preBehavior = pre_;
    e->postBehavior = post_;
    return e;
}

}  // namespace qmgen
