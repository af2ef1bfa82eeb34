// "flow.dat": the composite's "BLIT" block, the camera "ENVL" block and the
// optional 272-byte tail, read by the Flow part itself into a composite whose
// effects have no GL objects. A file that loads has its envelope evaluated
// everywhere, moves the shapes through the part's update over its beats, and
// is written back; what was written must load again.
#include <cstdlib>
#include <sstream>
#include <string>

#include "EnvelopeSweep.h"
#include "FuzzTargets.h"
#include "OfflineParts.h"

using ember::fuzz::OfflineFlow;

EMBER_FUZZ_TARGET(flow_params) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    ember::Ref<OfflineFlow> flow(new OfflineFlow);
    if (!flow->load(in)) return ember::fuzz::kRefused;

    volatile float sum = ember::fuzz::sweepEnvelope(flow->partEnvelope.get());
    for (float beat = 95.0f; beat <= 225.0f; beat += 4.25f) {
        flow->update(beat, 1.0f / 60.0f);
        for (int32_t j = 0; j < qm::FlowModel::SystemCount; ++j)
            sum = sum + flow->model().advectionWeight(j, beat) + flow->model().sizeFactor(j, beat);
    }

    std::ostringstream out;
    if (!flow->save(out)) std::abort();
    std::istringstream again(out.str());
    ember::Ref<OfflineFlow> copy(new OfflineFlow);
    if (!copy->load(again)) std::abort();
    return ember::fuzz::kLoaded;
}
