/*
 * Paints the night sky as one additive full-screen quad. create builds the vertex array over the
 * shared quad with a normal_depth sampler. render passes the camera rotation, the projection
 * coefficients and the beat, then draws four strip vertices. Nothing is drawn until create has
 * succeeded.
 */
#include "parts/StreetSky.h"

#include "core/Logger.h"
#include "post/BlitEngine.h"
#include "rend/Device.h"
#include "rend/Program.h"
#include "rend/Sampler.h"
#include "rend/VertexArrayObject.h"
#include "shared/AdditiveStates.h"

namespace qm {

using namespace ember;

namespace {
const char* const kSource = "quillmoor/parts/StreetSky";
}

StreetSky::StreetSky() = default;

StreetSky::~StreetSky() = default;

bool StreetSky::create(Program* program) {
    if (!program) {
        Logger::instance().writeLocated(kSource, "StreetSky::create", __LINE__, "No sky program");
        return false;
    }
    Ref<VertexArrayObject> array =
        VertexArrayObjectBuilder::buildVertexArrayObject(program, BlitEngine::sharedQuad(), nullptr);
    if (!array) {
        Logger::instance().writeLocated(kSource, "StreetSky::create", __LINE__,
                                        "Unable to build the sky's quad");
        return false;
    }
    SamplerSetBuilder samplers;
    samplers.setProgram(program);
    samplers.addTexture("normal_depth", "normal_depth");
    // Assigned only once the array exists, so a failed create changes nothing.
    program_ = program;
    vertexArray_ = array;
    samplers_ = samplers.samplerSet();
    return true;
}

void StreetSky::render(const LitFrame& frame) {
    Device* device = frame.device;
    if (!device || !program_ || !vertexArray_) return;
    AdditiveStates::apply(device);
    device->setProgram(program_.get());
    // The view's rotation is orthonormal: its transpose takes view
    // directions back to the world.
    float toWorld[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) toWorld[r * 3 + c] = frame.view(c, r);
    program_->setUniformMatrix3fv("viewToWorld", toWorld);
    program_->setUniform1fv("projCoeffs", 5, frame.projCoeffs);
    program_->setUniform1f("time", frame.beat);
    device->setSamplerSet(samplers_.get());
    device->setVertexArrayObject(vertexArray_.get());
    // No index buffer: create passed none, so the quad is drawn straight from its four vertices.
    device->drawArrays(PrimitiveType::TriangleStrip, 0, 4);
    device->setVertexArrayObject(nullptr);
}

}  // namespace qm
