// "intro.dat": the composite's "BLIT" block, six "ENVL" blocks and the raw
// float tail, read by the Intro part itself into a composite whose effects
// have no GL objects (the reading is the same as on a working composite).
// A file that loads has its envelopes evaluated everywhere, drives the
// part's update over its beats, and is written back; what was written must
// load again.
#include <cstdlib>
#include <sstream>
#include <string>

#include "EnvelopeSweep.h"
#include "FuzzTargets.h"
#include "OfflineParts.h"

using ember::fuzz::OfflineIntro;

EMBER_FUZZ_TARGET(intro_params) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    ember::Ref<OfflineIntro> intro(new OfflineIntro);
    if (!intro->load(in)) return 0;

    volatile float sum = 0.0f;
    const qm::PartParameters& items = intro->parameters();
    for (size_t i = 0; i < items.itemCount(); ++i)
        if (items.isEnvelope(i)) sum = sum + ember::fuzz::sweepEnvelope(items.envelope(items.itemName(i)));
    for (float beat = -1.0f; beat <= 97.0f; beat += 3.25f) intro->update(beat, 1.0f / 60.0f);

    std::ostringstream out;
    if (!intro->save(out)) std::abort();
    std::istringstream again(out.str());
    ember::Ref<OfflineIntro> copy(new OfflineIntro);
    if (!copy->load(again)) std::abort();
    return 0;
}
