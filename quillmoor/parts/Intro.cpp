/*
 * Sets up and runs the intro part. buildScene first loads four instance files into named texture
 * buffers, which the materials later find by name, then puts the logo program's three timed
 * clouds, the shaped field and the dancing figure side by side under one root. load keeps the
 * depth of field as the file gives it. update recomputes the values the programs read through the
 * addresses registered in buildScene, selects the dance frame and opens the depth of field from
 * the loaded values before the base update runs.
 */
#include "parts/Intro.h"

#include <algorithm>
#include <cmath>

#include "core/Logger.h"
#include "loaders/Mesh.h"
#include "parts/DanceAnimController.h"
#include "parts/StutterClock.h"
#include "post/BlitEngine.h"
#include "rend/Framebuffer.h"
#include "rend/Program.h"
#include "rend/Registry.h"
#include "rend/TextureBuffer.h"
#include "scene/AmbientLight.h"
#include "scene/Camera.h"
#include "scene/Envelope.h"
#include "scene/Group.h"
#include "scene/Material.h"
#include "scene/MaterialBuilder.h"
#include "scene/Scene.h"
#include "scene/StartStopController.h"
#include "scene/SubModel.h"
#include "scene/VAOModel.h"
#include "shared/InstanceFile.h"
#include "shared/MeshSurfaces.h"

namespace qm {

using namespace ember;

Intro::Intro() : DemoPart("Intro") {
    // Each name binds an envelope or a four-float array to the part's parameters, which
    // loadParameters fills in buildScene.
    parameters_.envelope("camera", &partEnvelope)
        .envelope("morphParamsEnvelope", &morphParamsEnvelope_)
        .envelope("effectEnvelope", &effectEnvelope_)
        .envelope("wobbleEnvelope", &wobbleEnvelope_)
        .envelope("morphEnvelope", &morphEnvelope_)
        .envelope("danceEnvelope", &danceEnvelope_)
        .floats("superShapeParams", superShapeParams_, 4)
        .floats("morphParams", morphParams_, 4)
        .floats("sphereParams", sphereParams_, 4)
        .floats("spikeParams", spikeParams_, 4)
        .floats("knotParams", knotParams_, 4);
}

Intro::~Intro() = default;

bool Intro::loadInstances() {
    struct File {
        const char* path;
        const char* name;
        bool animated;
        int32_t* count;
    };
    const File files[] = {
        {"data/models/marrow.vbo", "marrow_tbo", false, &marrowInstances_},
        {"data/models/qm.vbo", "qm_tbo", false, &groupInstances_},
        {"data/models/cred.vbo", "cred_tbo", false, &creditInstances_},
        {"data/models/dance.avbo", "dance_tbo", true, nullptr},
    };
    // The three clouds store their record counts for the SubModels, while the dance file keeps its
    // frame table instead. Every buffer is registered under its name before any material asks for
    // it.
    for (const File& f : files) {
        InstanceFile file;
        if (!file.readFile(f.path, f.animated)) return false;
        // The frame selection divides by the number of frames.
        if (f.animated && file.frameCount() == 0) {
            Logger::instance().writeFormatted("%s: no frames", f.path);
            return false;
        }
        Ref<TextureBuffer> buffer = file.createTextureBuffer();
        if (!buffer) return false;
        if (f.count) *f.count = file.recordCount();
        if (f.animated) danceFrames_ = file.frames;
        textureRegistry().add(f.name, buffer);
    }
    return true;
}

Ref<Scene> Intro::buildScene() {
    if (!loadInstances()) return {};

    if (!createComposite() || !loadParameters("intro.dat")) return {};

    Ref<Mesh> cubes = requireMesh("cubes");
    if (!cubes) return {};
    Ref<Program> logoProgram = requireProgram("marrow/geometry_dot3");
    Ref<Program> fieldProgram = requireProgram("marrow/sphere");
    Ref<Program> danceProgram = requireProgram("marrow/dance");
    if (!logoProgram || !fieldProgram || !danceProgram) return {};
    const MeshBin& bin = cubes->bins()[0];
    // Every model shares the cube mesh's first bin; only the program and the instance count
    // change.
    auto model = [&](Program* program) { return MeshSurfaces::meshModel(cubes.get(), program); };

    Ref<Group> root(new Group());
    root->mask = -1;

    createFixedCamera(root.get());

    // The one light: the ambient studio's cold sky from above, and an amber
    // bounce from below that lights the cubes' lower faces and bevels.
    Ref<AmbientLight> ambient(new AmbientLight(Vec3(1.0f, 1.0f, 1.0f), 1.0f));
    ambient->groundColor = bounceColor();
    root->insertSibling(ambient.get(), true);

    MaterialBuilder builder;
    // The logo clouds share one program; their materials only swap the records.
    builder.begin(true, true);
    builder.setProgram(logoProgram.get());
    // The uniforms are registered by the members' addresses, so update only has to write
    // warpedTime_ and liveMorphParams_ for the programs to see the new values.
    builder.uniformsBuilder.addFloat("time", 1, &warpedTime_);
    builder.uniformsBuilder.addVector4f("superShapeParams", superShapeParams_);
    builder.uniformsBuilder.addVector4f("morphParams", liveMorphParams_);
    Ref<Material> logos = builder.finish();
    root->addChild(logos.get());
    Ref<VAOModel> logoModel = model(logoProgram.get());
    if (!logoModel) return {};
    logos->addChild(logoModel.get());

    struct Cloud {
        const char* buffer;
        float start, end;
        int32_t instances;
    };
    // With begin(true, false) the clouds keep the logo program and add only maps and their own
    // instance buffer; each is shown between its start and end beat.
    const Cloud clouds[] = {{"marrow_tbo", 0.0f, 16.0f, marrowInstances_},
                            {"cred_tbo", CreditsBegin, CreditsEnd, creditInstances_},
                            {"qm_tbo", 32.0f, 64.0f, groupInstances_}};
    Node* previous = nullptr;
    for (const Cloud& c : clouds) {
        builder.begin(true, false);
        MeshSurfaces::addMaps(builder, "cube-diff", "cube-spec", "cube-dot3");
        builder.samplerBuilder.addTexture(c.buffer, "instanceData");
        Ref<Material> m = builder.finish();
        m->addController(new StartStopController(c.start, c.end));
        m->addChild(new SubModel(bin, c.instances));
        // The first cloud goes under the logo model, each later one beside the one before.
        if (previous)
            previous->insertSibling(m.get(), false);
        else
            logoModel->addChild(m.get());
        previous = m.get();
    }

    builder.begin(true, true);
    builder.setProgram(fieldProgram.get());
    MeshSurfaces::addMaps(builder, "cube-diff", "cube-spec", "cube-dot3");
    builder.uniformsBuilder.addFloat("time", 1, &warpedTime_);
    builder.uniformsBuilder.addVector4f("sphereParams", sphereParams_);
    builder.uniformsBuilder.addVector4f("spikeParams", spikeParams_);
    builder.uniformsBuilder.addFloat("effectScale", 1, &effectScale_);
    builder.uniformsBuilder.addFloat("wobble", 1, &wobble_);
    builder.uniformsBuilder.addVector4f("knotParams", knotParams_);
    builder.uniformsBuilder.addFloat("morph", 1, &morph_);
    builder.uniformsBuilder.addFloat("fieldRecede", 1, &fieldRecede_);
    Ref<Material> field = builder.finish();
    field->addController(new StartStopController(0.0f, 64.0f));
    logos->insertSibling(field.get(), false);
    Ref<VAOModel> fieldModel = model(fieldProgram.get());
    if (!fieldModel) return {};
    field->addChild(fieldModel.get());
    // The field has no instance buffer of its own: the SubModel asks for FieldInstances copies of
    // the bin.
    fieldModel->addChild(new SubModel(bin, FieldInstances));

    builder.begin(true, true);
    builder.setProgram(danceProgram.get());
    MeshSurfaces::addMaps(builder, "cube-diff", "cube-spec", "cube-dot3");
    builder.samplerBuilder.addTexture("dance_tbo", "instanceData");
    builder.uniformsBuilder.addFloat("time", 1, &warpedTime_);
    builder.uniformsBuilder.addVector4f("superShapeParams", superShapeParams_);
    builder.uniformsBuilder.addVector4f("morphParams", liveMorphParams_);
    builder.uniformsBuilder.addInteger("instanceBufferOffset", &instanceBufferOffset_);
    Ref<Material> dance = builder.finish();
    dance->addController(new StartStopController(64.0f, 128.0f));
    field->insertSibling(dance.get(), false);
    Ref<VAOModel> danceModel = model(danceProgram.get());
    if (!danceModel) return {};
    dance->addChild(danceModel.get());
    // The controller is handed the address of danceInstances_, the count that update takes from
    // the selected dance frame.
    Ref<SubModel> figure(new SubModel(bin, 2));
    figure->addController(new DanceAnimController(&danceInstances_));
    danceModel->addChild(figure.get());

    Ref<Scene> scene(new Scene(root.get()));
    scene->cacheTransforms();
    return scene;
}

bool Intro::load(std::istream& in) {
    if (!DemoPart::load(in)) return false;
    // update overwrites dofParams every frame, so the loaded values are kept apart; scaling the
    // live values instead would compound the growth frame after frame.
    if (BlitEngine* blit = composite()) std::copy(blit->dofParams, blit->dofParams + 3, loadedFocus_);
    return true;
}

float Intro::focusOpeningFor(float assembled) {
    // Closed up to an assembly of 0.6, fully open from 0.98, smoothstep between: 0.79 gives u =
    // 0.5 and an opening of 0.5.
    const float u = std::clamp((assembled - 0.6f) / 0.38f, 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

float Intro::fieldRecedeAt(float beat) {
    const float ramp = 2.0f;
    // At beat 17 in is 0.5 and out is 1, so u = 0.5 and the recede is 0.5. At 24 both are 1, and
    // at 31 out is 0.5. Before 16 or after 32 one side clamps to 0.
    const float in = std::clamp((beat - CreditsBegin) / ramp, 0.0f, 1.0f);
    const float out = std::clamp((CreditsEnd - beat) / ramp, 0.0f, 1.0f);
    const float u = std::min(in, out);
    return u * u * (3.0f - 2.0f * u);
}

void Intro::update(float beat, float dt) {
    fieldRecede_ = fieldRecedeAt(beat);
    // Without an envelope the last frequency is kept, 16 at the start.
    if (wobbleEnvelope_) wobbleFrequency_ = wobbleEnvelope_->evaluate(beat);
    wobble_ = std::sin(wobbleFrequency_ * beat + wobblePhase_) * wobbleAmplitude_;
    // Copied from the file's values every frame, so morphParams_ keeps them and only the copy's
    // element 1 follows the envelope.
    std::copy(morphParams_, morphParams_ + 4, liveMorphParams_);
    if (morphParamsEnvelope_) liveMorphParams_[1] = morphParamsEnvelope_->evaluate(beat);
    // Without an effect envelope the scale is the wobble alone.
    effectScale_ = (effectEnvelope_ ? effectEnvelope_->evaluate(beat) : 0.0f) + wobble_;
    if (morphEnvelope_) morph_ = morphEnvelope_->evaluate(beat);
    warpedTime_ = StutterClock::warpedTime(beat);
    // Writes instanceBufferOffset_ and danceInstances_, which the dance material and the figure's
    // controller use; without an envelope the value 0 is passed.
    InstanceFile::selectFrame(danceFrames_, danceEnvelope_ ? danceEnvelope_->evaluate(beat) : 0.0f,
                              instanceBufferOffset_, danceInstances_);
    // The clouds arrive and leave on the stutter, and their assembly carries
    // it: the focus follows, so the blur lives in the moves and the holds are
    // sharp from the nearest cube to the background. Both ranges grow by the
    // same factor, which sweeps the sharp zone outward from the focus.
    focusOpening_ = focusOpeningFor(liveMorphParams_[1]);
    if (BlitEngine* blit = composite()) {
        // The opening is computed above from the live element 1, so it follows the morph envelope
        // step. An opening of 0 keeps the loaded ranges, 1 multiplies them by 400 and 0.5 by 20;
        // the focus itself is never scaled.
        const float grow = std::pow(FocusOpenScale, focusOpening_);
        blit->dofParams[0] = loadedFocus_[0];
        blit->dofParams[1] = loadedFocus_[1] * grow;
        blit->dofParams[2] = loadedFocus_[2] * grow;
    }
    // The base update runs last, after every value above is set.
    DemoPart::update(beat, dt);
}

}  // namespace qm
