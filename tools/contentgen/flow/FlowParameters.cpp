// "flow.dat": the flow part's composite settings, its camera envelope and the shape and flow
// parameters, written through the engine's own writers so the layout lives in one place.
#include <cstdio>
#include <string>

#include "CompositeLook.h"
#include "Generator.h"
#include "PartFile.h"
#include "Schedule.h"
#include "parts/Flow.h"
#include "parts/FlowModel.h"
#include "scene/Envelope.h"
#include "shared/PartParameters.h"

namespace qmgen {
namespace {

bool generateFlowParameters(const std::string& dataDir) {
    // A soft glow lifts the densest ink and the disc rims without blooming the dust.
    const CompositeLook look = CompositeLook().glow(2, {0.55f, 0.5f, 0.45f, 0.35f});

    // One camera: the envelope stays at 0 for the whole part.
    ember::Ref<ember::Envelope> cameraChoice(new ember::Envelope());
    ember::Envelope::Key key;
    key.value = 0.0f;
    key.time = qm::Schedule::Flow.begin;
    cameraChoice->addKey(key);

    ember::Ref<qm::Flow> flow(new qm::Flow());
    qm::FlowModel& model = flow->model();
    // Disc radii (drawn 1.25 times this many twelfths of the screen wide) and how hard each
    // disc pushes the ink aside; the rest are the flow's own scales.
    const float radius[qm::FlowModel::ShapeCount] = {1.0f, 0.95f, 1.05f, 0.98f, 1.02f, 0.94f, 1.06f, 0.96f};
    for (int i = 0; i < qm::FlowModel::ShapeCount; ++i) {
        model.baseShapeInfo[i] = {0.0f, 0.0f, radius[i], 0.3f};
        model.shapeParams[i] = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    model.deltaX = 0.1f;
    model.envelope = 0.17f;
    model.noiseLengthScale = 0.1f;
    model.noiseGain = 0.1f;
    if (!flow->parameters().setEnvelope("camera", cameraChoice)) return false;
    return savePartFile(*flow, look, dataDir + "/flow.dat");
}

}  // namespace

QM_CONTENT_GENERATOR("flowparameters", generateFlowParameters);

}  // namespace qmgen
