#pragma once
// The body every part's parameter-file target shares: the part reads the
// bytes into a composite whose effects have no GL objects; a file that loads
// has every envelope item evaluated everywhere, drives the part's update
// across its beats (and a little outside them), and is written back; what
// was written must load again.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "EnvelopeSweep.h"
#include "core/Object.h"

namespace ember::fuzz {

template <class OfflinePartType>
int fuzzPartFile(const uint8_t* data, size_t size, float firstBeat, float endBeat) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Ref<OfflinePartType> part(new OfflinePartType);
    if (!part->load(in)) return kRefused;

    volatile float sum = 0.0f;
    const qm::PartParameters& items = part->parameters();
    for (size_t i = 0; i < items.itemCount(); ++i)
        if (items.isEnvelope(i)) sum = sum + sweepEnvelope(items.envelope(items.itemName(i)));
    for (float beat = firstBeat - 1.0f; beat <= endBeat + 1.0f; beat += 3.25f)
        part->update(beat, 1.0f / 60.0f);

    std::ostringstream out;
    if (!part->save(out)) std::abort();
    std::istringstream again(out.str());
    Ref<OfflinePartType> copy(new OfflinePartType);
    if (!copy->load(again)) std::abort();
    return kLoaded;
}

}  // namespace ember::fuzz
