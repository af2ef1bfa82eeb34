/*
 * Drives the final post-processing composite. initiate creates six effect engines wired to
 * registry framebuffers, textures and programs, builds one sampler set per composite variant, and
 * takes a quad shared by all engines. Each frame, setCameraFrame feeds the SSAO and the motion
 * blur, and render runs the chosen effects and then draws the variant program over the back
 * buffer, advancing the grain seed. effectFlags decide both which effects run and, through
 * updateVariant, which of the eight programs composites them. read and write serialise the fields
 * and then the six effect blocks in one fixed slot order.
 */
#include "post/BlitEngine.h"

#include <algorithm>

#include "core/Logger.h"
#include "core/OutOfMemory.h"
#include "core/PassProfiler.h"
#include "post/BlurEngine.h"
#include "post/EffectRandom.h"
#include "post/FullScreenQuad.h"
#include "post/GlowEngine.h"
#include "post/LightStreaksEngine.h"
#include "post/MotionBlurEngine.h"
#include "post/ParameterBlock.h"
#include "post/RadialBlurEngine.h"
#include "post/SSAOEngine.h"
#include "rend/Device.h"
#include "rend/Framebuffer.h"
#include "rend/Program.h"
#include "rend/Registry.h"
#include "rend/Sampler.h"

namespace ember {

namespace {

// The composite engines' process-wide quad; the last engine to let go
// releases it.
Ref<VertexBuffer>& compositeQuad() {
    // The holder is heap-allocated and never deleted, so the reference stays usable from
    // destructors run at any point, static teardown included.
    static Ref<VertexBuffer>* holder = new Ref<VertexBuffer>();
    return *holder;
}

// Indexed by variant: 1 adds ssao, 2 adds glow and 4 adds dof, matching the names, so index 6 is
// "post/blit_dof_glow".
const char* const kVariantNames[BlitEngine::VariantCount] = {
    "post/blit",     "post/blit_ssao",     "post/blit_glow",     "post/blit_glow_ssao",
    "post/blit_dof", "post/blit_dof_ssao", "post/blit_dof_glow", "post/blit_dof_glow_ssao",
};

struct Binding {
    const char* texture;
    const char* sampler;
};

// Adds each binding whose texture is registered; a sampler the program lacks
// is logged by the builder and skipped.
Ref<SamplerSet> buildSet(Program* program, const Binding* bindings, size_t count) {
    SamplerSetBuilder builder;
    builder.setProgram(program);
    for (size_t i = 0; i < count; ++i) {
        // A texture missing from the registry is left out without a log line, so the set may hold
        // fewer bindings than listed.
        Ref<Texture> texture = textureRegistry().get(bindings[i].texture);
        if (texture) builder.addTexture(texture.get(), bindings[i].sampler);
    }
    return builder.samplerSet();
}

Ref<Framebuffer> findTarget(const char* name) {
    Ref<Framebuffer> framebuffer = framebufferRegistry().get(name);
    if (!framebuffer)
        Logger::instance().writeFormatted("BlitEngine::initiate() unable to find framebuffer: %s", name);
    return framebuffer;
}

}  // namespace

const char* BlitEngine::variantProgramName(int32_t v) {
    return v >= 0 && v < VariantCount ? kVariantNames[v] : nullptr;
}

BlitEngine::BlitEngine() = default;

BlitEngine::~BlitEngine() {
    for (int32_t v = 0; v < VariantCount; ++v) {
        programs_[v].reset();
        samplerSets_[v].reset();
    }
    // quadBuffer_ is released before the shared count is checked, so refCount() == 1 means the
    // holder itself is the last reference. With two engines, the first destructor sees 2 and keeps
    // the quad; the second sees 1 and frees it.
    quadBuffer_.reset();
    Ref<VertexBuffer>& shared = compositeQuad();
    if (shared && shared->refCount() == 1) shared.reset();
    for (int32_t s = 0; s < EffectSlotCount; ++s) {
        effects_[s].reset();
        effectSets_[s].clear();
    }
}

bool BlitEngine::initiate(const std::string& gradientName, int32_t backWidth, int32_t backHeight) {
    // Stored before any lookup, so a failed initiate still leaves the new size behind.
    width = backWidth;
    height = backHeight;

    // Ambient occlusion of the lit image: the picture every later stage reads.
    {
        Ref<Framebuffer> target = findTarget("ssao_buffer");
        if (!target) return false;
        Ref<SSAOEngine> ssao(new SSAOEngine());
        // The slot is filled before initiate runs, so a failing initiate leaves this engine in
        // place, as with every effect below.
        effects_[SlotSSAO] = ssao;
        // SSAO renders into ssao_buffer for both its temporary and its final target.
        if (!ssao->initiate(target.get(), target.get())) return false;
        static const Binding kBindings[] = {{"backbuffer_depth", "depth_buffer"},
                                            {"normal_depth", "normal_depth"},
                                            {"light_accumulation", "color_buffer"},
                                            {"random_normals", "rotate"}};
        // One set of four bindings for SSAO's single pass.
        effectSets_[SlotSSAO].push_back(buildSet(ssao->program(), kBindings, 4));
    }

    // The blurs ping-pong between a temporary and a final target; their three
    // sets read the source, the temporary and the final colour for "tex".
    auto threeSets = [](Program* program, const char* source, const char* temp, const char* final) {
        SamplerSetList sets;
        // Sets come in the order source, temporary, final; each binds its texture to the sampler
        // "tex".
        for (const char* name : {source, temp, final}) {
            const Binding binding = {name, "tex"};
            sets.push_back(buildSet(program, &binding, 1));
        }
        return sets;
    };
    auto setUp = [&](int32_t slot, MultiPassEngine* engine, Framebuffer* temp, Framebuffer* target,
                     SamplerSetList sets) {
        // The slot takes the new engine even when its initiate then fails.
        effects_[slot] = engine;
        effectSets_[slot] = std::move(sets);
        return engine->initiate(temp, target);
    };

    Ref<Framebuffer> blurTemp = findTarget("blur_temp");
    if (!blurTemp) return false;
    Ref<Framebuffer> dof = findTarget("dof");
    if (!dof) return false;
    {
        // The depth-of-field blur reads the SSAO output and ping-pongs through blur_temp into the
        // dof target.
        Ref<Program> program = programRegistry().get("post/blur");
        if (!setUp(SlotBlur, new BlurEngine(program.get()), blurTemp.get(), dof.get(),
                   threeSets(program.get(), "ssao_buffer", "blur_temp_color", "dof_color")))
            return false;
    }
    {
        // The motion blur shares the blur's targets and has a single set of colour and depth.
        Ref<Program> program = programRegistry().get("post/motion_blur");
        static const Binding kBindings[] = {{"ssao_buffer", "color_buffer"},
                                            {"backbuffer_depth", "depth_buffer"}};
        SamplerSetList sets;
        sets.push_back(buildSet(program.get(), kBindings, 2));
        if (!setUp(SlotMotionBlur, new MotionBlurEngine(program.get()), blurTemp.get(), dof.get(), sets))
            return false;
    }

    Ref<Framebuffer> blur = findTarget("blur");
    if (!blur) return false;
    {
        // Radial blur, glow and light streaks share blur_temp and the blur target; render runs at
        // most one of them per frame.
        Ref<Program> program = programRegistry().get("post/radial_blur");
        if (!setUp(SlotRadialBlur, new RadialBlurEngine(program.get()), blurTemp.get(), blur.get(),
                   threeSets(program.get(), "ssao_buffer", "blur_temp_color", "blur_color")))
            return false;
    }
    {
        Ref<Program> program = programRegistry().get("post/glow");
        if (!setUp(SlotGlow, new GlowEngine(program.get()), blurTemp.get(), blur.get(),
                   threeSets(program.get(), "ssao_buffer", "blur_temp_color", "blur_color")))
            return false;
    }
    {
        Ref<Program> program = programRegistry().get("post/lightstreaks");
        if (!setUp(SlotLightStreaks, new LightStreaksEngine(program.get()), blurTemp.get(), blur.get(),
                   threeSets(program.get(), "ssao_buffer", "blur_temp_color", "blur_color")))
            return false;
    }

    // The first engine creates the quad; later ones share it.
    if (!compositeQuad()) compositeQuad() = FullScreenQuad::create();
    quadBuffer_ = compositeQuad();

    const Binding bindings[] = {
        {"ssao_buffer", "color_buffer"},
        {"backbuffer_depth", "depth_buffer"},
        {"blur_color", "glow_buffer"},
        {"dof_color", "dof_buffer"},
        {"ssao_buffer", "ssao_buffer"},
        {"diffuse_specular", "diffuse_specular"},
        {"normal_depth", "normal_depth"},
        {"color_map", "color_lut"},
        {gradientName.c_str(), "color_grad"},
        {"noise", "distort_lut"},
        {"noise", "noise_lut"},
        {"light_accumulation", "debug_buffer"},
    };
    // All twelve bindings are offered to every variant; the builder skips samplers a variant's
    // program lacks, so one table serves all eight.
    for (int32_t v = 0; v < VariantCount; ++v) {
        Ref<Program> program = programRegistry().get(kVariantNames[v]);
        if (!program) {
            Logger::instance().writeFormatted("BlitEngine::initiate() unable to find shader: %s",
                                              kVariantNames[v]);
            return false;
        }
        samplerSets_[v] = buildSet(program.get(), bindings, sizeof(bindings) / sizeof(bindings[0]));
        // A missing variant ends the loop before this line, leaving it and later variants without
        // a program, so render refuses them.
        programs_[v] = program;
    }
    return true;
}

void BlitEngine::createOfflineEffects() {
    // Engines with null programs: enough to read and write their blocks, not to render.
    effects_[SlotSSAO] = new SSAOEngine();
    effects_[SlotBlur] = new BlurEngine(nullptr);
    effects_[SlotMotionBlur] = new MotionBlurEngine(nullptr);
    effects_[SlotRadialBlur] = new RadialBlurEngine(nullptr);
    effects_[SlotGlow] = new GlowEngine(nullptr);
    effects_[SlotLightStreaks] = new LightStreaksEngine(nullptr);
}

void BlitEngine::updateVariant() {
    // Only 0, 2, 4 or 6 can result here; for example, glow with the dof flag gives 6,
    // "post/blit_dof_glow".
    variant = (effectFlags[SlotGlow] || effectFlags[SlotLightStreaks] || effectFlags[SlotRadialBlur]) ? 2 : 0;
    if (effectFlags[SlotSSAO]) variant += 4;
}

void BlitEngine::setCameraFrame(const CameraFrame& frame) {
    cameraRange[0] = frame.zNear;
    cameraRange[1] = frame.zFar;
    cameraRange[2] = frame.zFar - frame.zNear;
    // With near 1 and far 1024 this gives {1, 1024, 1023, -1024}, the defaults.
    cameraRange[3] = -(frame.zNear * frame.zFar);
    noiseParams[1] = frame.beat;
    if (SSAOEngine* ssao = getSSAOEngine()) {
        // Without projection coefficients the SSAO keeps its previous camera.
        if (frame.projCoeffs) ssao->setCamera(frame.zNear, frame.zFar, frame.projCoeffs);
    }
    if (MotionBlurEngine* motion = getMotionBlurEngine())
        motion->setMatrices(frame.currentInverse, frame.previous);
}

void BlitEngine::skipFrames(int64_t count) {
    // Same guard as render, so the seed moves only when a render would have drawn.
    if (!quadBuffer_ || variant < 0 || variant >= VariantCount || !programs_[variant]) return;
    EffectRandom random(noiseSeed);
    for (int64_t i = 0; i < count; ++i) {
        // Two draws per frame, matching r0 and r1 in render.
        random.next();
        random.next();
    }
    // Writing the state back keeps skipped and rendered frames on one sequence: three skipped
    // frames followed by one render give the grain of a fourth consecutive render.
    noiseSeed = random.state;
}

void BlitEngine::render(Device* device) {
    if (!quadBuffer_ || variant < 0 || variant >= VariantCount || !programs_[variant]) return;

    // Indexed by slot; slot 3 is never run, so its name is never used.
    static const char* const kPassNames[EffectSlotCount] = {
        PassProfiler::DepthOfField, PassProfiler::Glow,       PassProfiler::LightStreaks, "unused",
        PassProfiler::SSAO,         PassProfiler::MotionBlur, PassProfiler::RadialBlur,
    };
    auto run = [&](int32_t slot, int32_t passes) {
        // Empty slots are skipped, so render works with a partly initiated chain.
        if (!effects_[slot]) return;
        PassProfiler::Scope scope(kPassNames[slot]);
        effects_[slot]->render(device, effectSets_[slot], passes);
    };
    // SSAO runs every frame with one pass, whatever its flag says, since the later stages read its
    // output.
    run(SlotSSAO, 1);
    // At most one of these runs: glow wins over light streaks, and light streaks win over radial
    // blur.
    if (effectFlags[SlotGlow])
        run(SlotGlow, passCounts[SlotGlow]);
    else if (effectFlags[SlotLightStreaks])
        run(SlotLightStreaks, passCounts[SlotLightStreaks]);
    else if (effectFlags[SlotRadialBlur])
        run(SlotRadialBlur, passCounts[SlotRadialBlur]);
    // The depth-of-field stage runs only with this flag. It uses the motion blur when that flag is
    // also set; otherwise it uses the blur with passCounts[SlotBlur] passes, 4 by default.
    if (effectFlags[SlotSSAO]) {
        if (effectFlags[SlotMotionBlur])
            run(SlotMotionBlur, 1);
        else
            run(SlotBlur, passCounts[SlotBlur]);
    }

    PassProfiler::Scope scope(PassProfiler::Composite);
    device->setBackbuffer(width, height);
    Program* program = programs_[variant].get();
    device->setProgram(program);
    program->setUniform1f("lut_fade", lutFade);
    program->setUniform3f("distortParams", distortParams[0], distortParams[1], distortParams[2]);
    program->setUniform2fv("gammaParams", 1, gammaParams);
    // Fresh grain every frame from a generator that is never reseeded.
    EffectRandom random(noiseSeed);
    const float r0 = random.next();
    const float r1 = random.next();
    // Saved so the next frame continues the sequence instead of repeating these values.
    noiseSeed = random.state;
    program->setUniform3f("noiseParams", r0, r1, noiseParams[2]);
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    program->setUniform2f("invViewport", (fw * 0.00390625f) / fw, (fh * 0.00390625f) / fh);
    // Camera and depth-of-field uniforms are set only for variants with the dof flag.
    if (effectFlags[SlotSSAO]) {
        program->setUniform4fv("CameraRange", 1, cameraRange);
        // Recomputed every frame; with the defaults, 2 - 1 gives 1.
        dofParams[3] = dofParams[2] - dofParams[1];
        program->setUniform4fv("DOFParams", 1, dofParams);
    }
    device->setSamplerSet(samplerSets_[variant].get());
    device->setVertexBuffer(quadBuffer_.get());
    device->drawArrays(PrimitiveType::TriangleStrip, 0, FullScreenQuad::VertexCount);
}

bool BlitEngine::read(std::istream& in) {
    return guardAllocations("BlitEngine::read", false, [&]() -> bool {
        if (!ParameterBlock::readTag(in, "BLIT")) {
            Logger::instance().writeLine("BlitEngine::read() no \"BLIT\" block");
            return false;
        }
        // The fields go in only once all of them were read, so a short stream
        // leaves the engine as it was.
        float fade;
        float distort[4], dof[4], gamma[2], noise[3];
        bool flags[EffectSlotCount];
        int32_t passes[EffectSlotCount];
        if (!ParameterBlock::readFloats(in, &fade, 1) || !ParameterBlock::readFloats(in, distort, 4) ||
            !ParameterBlock::readFloats(in, dof, 4) || !ParameterBlock::readFloats(in, gamma, 2) ||
            !ParameterBlock::readFloats(in, noise, 3) ||
            !ParameterBlock::readFlags(in, flags, EffectSlotCount) ||
            !ParameterBlock::readInts(in, passes, EffectSlotCount)) {
            Logger::instance().writeLine("BlitEngine::read() the \"BLIT\" block ends early");
            return false;
        }
        lutFade = fade;
        std::copy(distort, distort + 4, distortParams);
        std::copy(dof, dof + 4, dofParams);
        std::copy(gamma, gamma + 2, gammaParams);
        std::copy(noise, noise + 3, noiseParams);
        std::copy(flags, flags + EffectSlotCount, effectFlags);
        std::copy(passes, passes + EffectSlotCount, passCounts);
        // Effect blocks follow in this slot order, the same one write uses; changing one order
        // without the other breaks saved data.
        for (int32_t slot :
             {SlotBlur, SlotGlow, SlotLightStreaks, SlotSSAO, SlotMotionBlur, SlotRadialBlur}) {
            if (!effects_[slot]) {
                Logger::instance().writeLine("BlitEngine::read() before initiate");
                return false;
            }
            // The fields are already committed here, so a failing effect leaves the new fields
            // with the old variant.
            if (!effects_[slot]->read(in)) {
                Logger::instance().writeFormatted(
                    "BlitEngine::read() effect block %d is damaged or cut short", slot);
                return false;
            }
        }
        // The variant is recomputed only after every block was read.
        updateVariant();
        return true;
    });
}

bool BlitEngine::write(std::ostream& out) {
    // Fields go out in exactly the order read expects them.
    ParameterBlock::writeTag(out, "BLIT");
    ParameterBlock::writeFloats(out, &lutFade, 1);
    ParameterBlock::writeFloats(out, distortParams, 4);
    ParameterBlock::writeFloats(out, dofParams, 4);
    ParameterBlock::writeFloats(out, gammaParams, 2);
    ParameterBlock::writeFloats(out, noiseParams, 3);
    ParameterBlock::writeFlags(out, effectFlags, EffectSlotCount);
    ParameterBlock::writeInts(out, passCounts, EffectSlotCount);
    for (int32_t slot : {SlotBlur, SlotGlow, SlotLightStreaks, SlotSSAO, SlotMotionBlur, SlotRadialBlur}) {
        if (!effects_[slot]) {
            Logger::instance().writeLine("BlitEngine::write() before initiate");
            return false;
        }
        // Stops at the first effect that fails, leaving a partial block in out.
        if (!effects_[slot]->write(out)) return false;
    }
    // Stream failures from the field writes show up here.
    return bool(out);
}

SSAOEngine* BlitEngine::getSSAOEngine() const {
    // static_cast relies on each slot holding the type that initiate or createOfflineEffects put
    // there; an empty slot gives null.
    return static_cast<SSAOEngine*>(effects_[SlotSSAO].get());
}
MotionBlurEngine* BlitEngine::getMotionBlurEngine() const {
    return static_cast<MotionBlurEngine*>(effects_[SlotMotionBlur].get());
}
BlurEngine* BlitEngine::getBlurEngine() const {
    return static_cast<BlurEngine*>(effects_[SlotBlur].get());
}
GlowEngine* BlitEngine::getGlowEngine() const {
    return static_cast<GlowEngine*>(effects_[SlotGlow].get());
}
LightStreaksEngine* BlitEngine::getLightStreaksEngine() const {
    return static_cast<LightStreaksEngine*>(effects_[SlotLightStreaks].get());
}
RadialBlurEngine* BlitEngine::getRadialBlurEngine() const {
    return static_cast<RadialBlurEngine*>(effects_[SlotRadialBlur].get());
}

MultiPassEngine* BlitEngine::effect(int32_t slot) const {
    // Out-of-range slots give null instead of indexing past the array.
    return slot >= 0 && slot < EffectSlotCount ? effects_[slot].get() : nullptr;
}

const SamplerSetList& BlitEngine::effectSamplerSets(int32_t slot) const {
    // A shared empty list lets out-of-range slots still return a reference.
    static const SamplerSetList kEmpty;
    return slot >= 0 && slot < EffectSlotCount ? effectSets_[slot] : kEmpty;
}

Program* BlitEngine::program(int32_t v) const {
    return v >= 0 && v < VariantCount ? programs_[v].get() : nullptr;
}

SamplerSet* BlitEngine::samplerSet(int32_t v) const {
    return v >= 0 && v < VariantCount ? samplerSets_[v].get() : nullptr;
}

VertexBuffer* BlitEngine::sharedQuad() {
    // Null once the last engine's destructor has released it.
    return compositeQuad().get();
}

}  // namespace ember
