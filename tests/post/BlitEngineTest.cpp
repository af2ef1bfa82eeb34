// The final composite on the real context: initiate against the registries,
// the variant table, the effect chain by priority, the composite's uniforms,
// and the "BLIT" settings block.
#include <cstring>

#include "PostTestSupport.h"
#include "post/EffectRandom.h"
#include "post/GlowEngine.h"
#include "post/LightStreaksEngine.h"
#include "post/RadialBlurEngine.h"
#include "post/SSAOEngine.h"

namespace {

using namespace ember;
using posttest::DrawRecord;
using posttest::readLog;

constexpr int32_t kW = 64, kH = 48;

// Post fixture at 64×48 with the render targets and lookups registered and the window replaced by
// an off-screen target.
class BlitEngineTest : public posttest::PostTest {
protected:
    void SetUp() override {
        PostTest::SetUp();
        if (IsSkipped()) return;
        registerTargets(kW, kH);
        registerLookups();
        // The composite's own output goes to an off-screen stand-in for the window.
        window_ = makeTarget("window", makeTexture(kW, kH, TextureFormat::RGBA8).get());
        Framebuffer::setWindowStandIn(window_.get());
        // Clears the draw records left by setup, so a test sees only its own draws.
        resetRecords();
    }

    // Kinds of the draws, in order.
    std::vector<int32_t> kinds() {
        std::vector<int32_t> out;
        for (const DrawRecord& r : records()) out.push_back(r.kind);
        return out;
    }

    Ref<Framebuffer> window_;
};

// One row of the variant table: the effect slots switched on, the variant updateVariant must
// choose and the draw kinds a render must issue.
struct VariantCase {
    std::vector<int32_t> flags;  // slots set
    int32_t variant;
    std::vector<int32_t> draws;  // probe kinds in draw order (1 pass each, blur 1 pass)
};

// 1 ssao, 2 blur, 3 glow, 4 radial blur, 5 light streaks, 6 motion blur, 100 + v composite.
TEST_F(BlitEngineTest, VariantTableAndEffectChainByPriority) {
    // The expected variants add up as glow-type 2 plus SSAO 4 (glow with SSAO gives 6). Glow,
    // light streaks and radial blur each give 2, and only one of them draws, in the order glow,
    // light streaks, radial blur. With motion blur on, SSAO's two blur passes give way to one
    // motion-blur draw. Motion blur alone, blur and the unused slot add nothing. Every row opens
    // with a kind-1 draw. Light streaks issue four draws even at one pass.
    const VariantCase cases[] = {
        {{}, 0, {1, 100}},
        {{BlitEngine::SlotSSAO}, 4, {1, 2, 2, 104}},
        {{BlitEngine::SlotGlow}, 2, {1, 3, 3, 102}},
        {{BlitEngine::SlotLightStreaks}, 2, {1, 5, 5, 5, 5, 102}},
        {{BlitEngine::SlotRadialBlur}, 2, {1, 4, 4, 102}},
        {{BlitEngine::SlotGlow, BlitEngine::SlotSSAO}, 6, {1, 3, 3, 2, 2, 106}},
        {{BlitEngine::SlotGlow, BlitEngine::SlotLightStreaks}, 2, {1, 3, 3, 102}},
        {{BlitEngine::SlotLightStreaks, BlitEngine::SlotRadialBlur}, 2, {1, 5, 5, 5, 5, 102}},
        {{BlitEngine::SlotSSAO, BlitEngine::SlotMotionBlur}, 4, {1, 6, 104}},
        {{BlitEngine::SlotMotionBlur}, 0, {1, 100}},
        {{BlitEngine::SlotBlur, BlitEngine::SlotUnused}, 0, {1, 100}},
    };
    registerProbePrograms();
    Ref<BlitEngine> blit(new BlitEngine());
    ASSERT_TRUE(blit->initiate("qm_gradient", kW, kH)) << readLog();
    // One pass per slot, so each expected draw count is the effect's own minimum.
    std::fill(blit->passCounts, blit->passCounts + BlitEngine::EffectSlotCount, 1);
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.flags));
        std::fill(blit->effectFlags, blit->effectFlags + BlitEngine::EffectSlotCount, false);
        for (int32_t slot : c.flags) blit->effectFlags[slot] = true;
        // Called for every case; without it the composite program stays as chosen before.
        blit->updateVariant();
        EXPECT_EQ(blit->variant, c.variant);
        resetRecords();
        blit->render(device_.get());
        EXPECT_EQ(kinds(), c.draws);
    }
    EXPECT_EQ(readLog().find(" : GL_"), std::string::npos) << readLog();
}

// The effect chain follows effectFlags directly, but the composite's program follows the variant.
// With glow set and no updateVariant, the glow passes run while the composite stays on variant 0
// (kind 100).
TEST_F(BlitEngineTest, FlagsWithoutUpdateVariantKeepTheOldProgram) {
    registerProbePrograms();
    Ref<BlitEngine> blit(new BlitEngine());
    ASSERT_TRUE(blit->initiate("qm_gradient", kW, kH));
    blit->effectFlags[BlitEngine::SlotGlow] = true;
    blit->render(device_.get());
    EXPECT_EQ(kinds(), (std::vector<int32_t>{1, 3, 3, 100}));
}

TEST_F(BlitEngineTest, CompositeUniformsAndPerFrameNoise) {
    registerProbePrograms();
    Ref<BlitEngine> blit(new BlitEngine());
    ASSERT_TRUE(blit->initiate("qm_gradient", kW, kH));
    blit->lutFade = 0.75f;
    const float distort[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::memcpy(blit->distortParams, distort, sizeof(distort));
    blit->gammaParams[0] = 2.2f;
    blit->noiseParams[2] = 0.05f;
    // SSAO gives variant 4, so each composite below is kind 104.
    blit->effectFlags[BlitEngine::SlotSSAO] = true;
    blit->updateVariant();
    const float range[4] = {0.5f, 100.0f, 99.5f, -50.0f};
    std::memcpy(blit->cameraRange, range, sizeof(range));
    blit->dofParams[1] = 3.0f;
    blit->dofParams[2] = 7.0f;
    // Two frames, so the noise check covers the generator running on from one frame to the next.
    blit->render(device_.get());
    blit->render(device_.get());
    std::vector<DrawRecord> draws = records();
    std::vector<DrawRecord> composites;
    for (const DrawRecord& r : draws)
        if (r.kind >= 100) composites.push_back(r);
    ASSERT_EQ(composites.size(), 2u);

    // The generator seeded with 0x12345678 runs on across frames.
    EffectRandom random(0x12345678u);
    for (const DrawRecord& r : composites) {
        EXPECT_EQ(r.kind, 104);
        EXPECT_EQ(r.maxX, kW);
        EXPECT_EQ(r.source, kW);  // "color_buffer" is the SSAO result
        EXPECT_FLOAT_EQ(r.lutFade, 0.75f);
        EXPECT_FLOAT_EQ(r.gamma[0], 2.2f);
        // Only the first three distort components pass through; the fourth is expected to be zero.
        EXPECT_EQ(0, std::memcmp(r.distort, distort, 12));
        EXPECT_EQ(r.distort[3], 0.0f);
        // Each frame takes the next two values of one generator, in order: frame one gets values 1
        // and 2, frame two values 3 and 4.
        const float r0 = random.next(), r1 = random.next();
        EXPECT_EQ(r.noise[0], r0);
        EXPECT_EQ(r.noise[1], r1);
        EXPECT_FLOAT_EQ(r.noise[2], 0.05f);
        // Both components expect 1/256, not the reciprocals of the 64×48 size.
        EXPECT_EQ(r.invViewport[0], 0.00390625f);
        EXPECT_EQ(r.invViewport[1], 0.00390625f);
        EXPECT_EQ(0, std::memcmp(r.cameraRange, range, sizeof(range)));
        // Expected to be 4 with dofParams[1] = 3 and [2] = 7, and the engine's own dofParams[3] is
        // expected to hold the same.
        EXPECT_FLOAT_EQ(r.dofParams[3], 4.0f);
    }
    // After two frames the engine's seed equals the state after four draws from the generator.
    EXPECT_EQ(blit->noiseSeed, random.state);
    EXPECT_FLOAT_EQ(blit->dofParams[3], 4.0f);
    // The very first pair, spelled out: 0x12345678 * 16807 and its successor.
    EffectRandom check(0x12345678u);
    // One step multiplies the state by 16807 with 32-bit wrap. The top 23 bits become a float
    // mantissa under the exponent of 2.0, giving a value in [2, 4), and subtracting 3 maps it into
    // [-1, 1).
    const uint32_t s1 = 0x12345678u * 16807u;
    uint32_t bits = (s1 >> 9) | 0x40000000u;
    float expected;
    std::memcpy(&expected, &bits, 4);
    EXPECT_EQ(check.next(), expected - 3.0f);
    EXPECT_EQ(composites[0].noise[0], expected - 3.0f);
}

TEST_F(BlitEngineTest, SkippedFramesMoveTheGrainOnAsDrawnOnesWould) {
    registerProbePrograms();
    // A capture that starts late skips frames: the first frame it draws must
    // carry the grain of the frame a viewer would see there.
    Ref<BlitEngine> drawn(new BlitEngine()), skipped(new BlitEngine()), idle(new BlitEngine());
    ASSERT_TRUE(drawn->initiate("qm_gradient", kW, kH));
    ASSERT_TRUE(skipped->initiate("qm_gradient", kW, kH));
    // Three drawn frames against two skipped plus one drawn: both engines must end on the same
    // seed.
    for (int i = 0; i < 3; ++i) drawn->render(device_.get());
    skipped->skipFrames(2);
    skipped->render(device_.get());
    EXPECT_EQ(skipped->noiseSeed, drawn->noiseSeed);
    std::vector<DrawRecord> composites;
    for (const DrawRecord& r : records())
        if (r.kind >= 100) composites.push_back(r);
    // Records 0 to 2 come from drawn, record 3 from skipped.
    ASSERT_EQ(composites.size(), 4u);
    // The skipped engine's one frame carries the grain of drawn's third frame, not its first.
    EXPECT_EQ(composites[3].noise[0], composites[2].noise[0]);
    EXPECT_EQ(composites[3].noise[1], composites[2].noise[1]);
    EXPECT_NE(composites[3].noise[0], composites[0].noise[0]);
    // An engine that would draw nothing moves nothing either.
    idle->skipFrames(5);
    EXPECT_EQ(idle->noiseSeed, BlitEngine::NoiseSeed);
}

TEST_F(BlitEngineTest, WriteThenReadRestoresEveryStoredFieldBitForBit) {
    registerProbePrograms();
    Ref<BlitEngine> source(new BlitEngine());
    ASSERT_TRUE(source->initiate("qm_gradient", kW, kH));
    source->lutFade = 0.3f;
    for (int i = 0; i < 4; ++i) {
        source->distortParams[i] = 0.01f * (i + 1);
        source->dofParams[i] = 1.5f * (i + 1);
        source->getGlowEngine()->color[i] = 0.7f + i;
        source->getLightStreaksEngine()->weights0[i] = 0.3f / (i + 1);
        source->getRadialBlurEngine()->color[i] = -0.5f * i;
    }
    source->gammaParams[0] = 2.4f;
    source->gammaParams[1] = 1.3f;
    source->noiseParams[0] = 9.0f;
    source->noiseParams[2] = 0.04f;
    source->effectFlags[BlitEngine::SlotGlow] = true;
    source->effectFlags[BlitEngine::SlotSSAO] = true;
    source->effectFlags[BlitEngine::SlotUnused] = true;
    // Distinct pass counts 10 to 16 per slot, so a mix-up between slots shows in the bytes.
    for (int i = 0; i < BlitEngine::EffectSlotCount; ++i) source->passCounts[i] = 10 + i;
    source->getLightStreaksEngine()->direction1[0] = 0.25f;
    source->getRadialBlurEngine()->origin[1] = 0.8f;
    source->getRadialBlurEngine()->radialBlurParams[1] = 3.0f;
    SSAOEngine* ssao = source->getSSAOEngine();
    ssao->near = 0.1f;
    ssao->far = 300.0f;
    ssao->radius = 0.6f;
    ssao->attPower = 2.0f;
    ssao->depthScale = 5.0f;

    std::stringstream first;
    ASSERT_TRUE(source->write(first));
    ASSERT_EQ(first.str().size(), static_cast<size_t>(BlitEngine::BlockSize));
    const std::string bytes = first.str();
    EXPECT_EQ(bytes.substr(0, 4), "BLIT");
    // The effect tags sit at fixed offsets inside the fixed-size block; the wrong-tag test below
    // reuses them.
    const size_t tagOffsets[] = {95, 99, 119, 187, 223, 227};
    const char* tags[] = {"BLUR", "GLOW", "LSTK", "SSAO", "MOTB", "RADB"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(bytes.substr(tagOffsets[i], 4), tags[i]);
    // Flags are single bytes, 0 or 1; pass counts least significant byte first.
    EXPECT_EQ(bytes[60 + BlitEngine::SlotGlow], 1);
    EXPECT_EQ(bytes[60 + BlitEngine::SlotBlur], 0);
    EXPECT_EQ(static_cast<uint8_t>(bytes[67]), 10);
    EXPECT_EQ(bytes[68], 0);

    Ref<BlitEngine> copy(new BlitEngine());
    ASSERT_TRUE(copy->initiate("qm_gradient", kW, kH));
    ASSERT_TRUE(copy->read(first));
    // Reading updates the variant: glow plus SSAO gives 6; the unused flag adds nothing.
    EXPECT_EQ(copy->variant, 6);
    std::stringstream second;
    ASSERT_TRUE(copy->write(second));
    // Writing the copy again must give the same bytes, so every stored field came through.
    EXPECT_EQ(second.str(), bytes);
    EXPECT_EQ(copy->getSSAOEngine()->far, 300.0f);
    EXPECT_EQ(copy->passCounts[6], 16);
}

TEST_F(BlitEngineTest, OfflineEffectsWriteTheSameBlockAsInitiatedOnes) {
    registerProbePrograms();
    Ref<BlitEngine> live(new BlitEngine());
    ASSERT_TRUE(live->initiate("qm_gradient", kW, kH));
    Ref<BlitEngine> offline(new BlitEngine());
    // Effects created without a GL context must write the same block as initiated ones, and their
    // block must read into an initiated engine.
    offline->createOfflineEffects();
    std::stringstream a, b;
    ASSERT_TRUE(live->write(a));
    ASSERT_TRUE(offline->write(b));
    EXPECT_EQ(a.str(), b.str());
    offline->effectFlags[BlitEngine::SlotRadialBlur] = true;
    std::stringstream c;
    ASSERT_TRUE(offline->write(c));
    ASSERT_TRUE(live->read(c));
    // A radial-blur flag alone reads back as variant 2.
    EXPECT_EQ(live->variant, 2);
}

TEST_F(BlitEngineTest, WrongTagsFailReadAndLeaveTheVariant) {
    registerProbePrograms();
    Ref<BlitEngine> source(new BlitEngine());
    ASSERT_TRUE(source->initiate("qm_gradient", kW, kH));
    source->effectFlags[BlitEngine::SlotSSAO] = true;
    source->lutFade = 0.5f;
    std::stringstream block;
    ASSERT_TRUE(source->write(block));
    const std::string good = block.str();

    const size_t tagOffsets[] = {0, 95, 99, 119, 187, 223, 227};
    for (size_t offset : tagOffsets) {
        SCOPED_TRACE(offset);
        std::string bad = good;
        // Flipping bit 0x20 changes the case of the tag's second letter, so the tag no longer
        // matches.
        bad[offset + 1] ^= 0x20;
        Ref<BlitEngine> target(new BlitEngine());
        ASSERT_TRUE(target->initiate("qm_gradient", kW, kH));
        std::stringstream in(bad);
        EXPECT_FALSE(target->read(in));
        // The source had SSAO, so variant 4 would show a completed read; a failed read keeps 0.
        EXPECT_EQ(target->variant, 0);
        // A wrong "BLIT" tag changes nothing; a wrong effect tag keeps the fields read so far.
        EXPECT_EQ(target->lutFade, offset == 0 ? 0.0f : 0.5f);
    }
    // A block cut short before its fields end changes nothing either.
    Ref<BlitEngine> target(new BlitEngine());
    ASSERT_TRUE(target->initiate("qm_gradient", kW, kH));
    // 40 bytes end before the first effect tag at 95; the read fails and lutFade keeps its default
    // of 0.
    std::stringstream shortBlock(good.substr(0, 40));
    EXPECT_FALSE(target->read(shortBlock));
    EXPECT_EQ(target->lutFade, 0.0f);
}

TEST_F(BlitEngineTest, DefaultsAndSamplerSetsOfTheVariants) {
    Ref<BlitEngine> blit(new BlitEngine());
    EXPECT_EQ(blit->variant, 0);
    // Values a new engine holds before initiate.
    EXPECT_EQ(blit->passCounts[0], 4);
    EXPECT_EQ(blit->noiseSeed, 0x12345678u);
    EXPECT_EQ(blit->cameraRange[3], -1024.0f);
    EXPECT_EQ(blit->gammaParams[1], 1.0f);

    registerRealPrograms();
    ASSERT_TRUE(blit->initiate("qm_gradient", kW, kH)) << readLog();
    EXPECT_EQ(blit->width, kW);
    for (int32_t v = 0; v < BlitEngine::VariantCount; ++v) {
        SCOPED_TRACE(v);
        ASSERT_NE(blit->program(v), nullptr);
        EXPECT_EQ(blit->program(v)->name(), BlitEngine::variantProgramName(v));
        ASSERT_NE(blit->samplerSet(v), nullptr);
        // Every sampler a variant declares got its texture.
        EXPECT_EQ(blit->samplerSet(v)->size(), blit->program(v)->samplerMap().size());
    }
    // SSAO has one sampler set of four, glow three sets, and the unused slot neither sets nor an
    // effect.
    EXPECT_EQ(blit->effectSamplerSets(BlitEngine::SlotSSAO).size(), 1u);
    EXPECT_EQ(blit->effectSamplerSets(BlitEngine::SlotSSAO)[0]->size(), 4u);
    EXPECT_EQ(blit->effectSamplerSets(BlitEngine::SlotGlow).size(), 3u);
    EXPECT_EQ(blit->effectSamplerSets(BlitEngine::SlotUnused).size(), 0u);
    EXPECT_EQ(blit->effect(BlitEngine::SlotUnused), nullptr);
    // The quad is shared while an engine exists. Resetting the last one releases it for both
    // BlitEngine and MultiPassEngine.
    EXPECT_EQ(BlitEngine::sharedQuad(), blit->quadBuffer());
    blit.reset();
    EXPECT_EQ(BlitEngine::sharedQuad(), nullptr);
    EXPECT_EQ(MultiPassEngine::sharedQuad(), nullptr);
}

struct MissingCase {
    const char* removed;
    const char* line;
};

TEST_F(BlitEngineTest, MissingProgramOrTargetFailsInitiateWithAClearLine) {
    const MissingCase cases[] = {
        {"post/ssao", "SSAOEngine::initiate() unable to find shader: post/ssao"},
        {"post/glow", "GlowEngine::initiate() unable to find shader: post/glow"},
        {"post/motion_blur", "MotionBlurEngine::initiate() unable to find shader: post/motion_blur"},
        {"post/blit_dof_ssao", "BlitEngine::initiate() unable to find shader: post/blit_dof_ssao"},
        {"dof", "BlitEngine::initiate() unable to find framebuffer: dof"},
    };
    registerProbePrograms();
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.removed);
        // A name is a program or a framebuffer, so one lookup is null. The held one is removed
        // from its registry and added back after the case.
        Ref<Program> program = programRegistry().get(c.removed);
        Ref<Framebuffer> framebuffer = framebufferRegistry().get(c.removed);
        programRegistry().remove(c.removed);
        framebufferRegistry().remove(c.removed);
        Ref<BlitEngine> blit(new BlitEngine());
        EXPECT_FALSE(blit->initiate("qm_gradient", kW, kH));
        // Each missing piece must name its engine and the missing name in the log.
        EXPECT_NE(readLog().find(c.line), std::string::npos) << readLog();
        // Nothing to draw with: render does nothing.
        resetRecords();
        blit->render(device_.get());
        // When only the composite's program is missing, no claim is made about draws; in every
        // other case render draws nothing.
        if (std::string(c.removed) != "post/blit_dof_ssao") {
            EXPECT_TRUE(records().empty());
        }
        if (program) programRegistry().add(c.removed, program);
        if (framebuffer) framebufferRegistry().add(c.removed, framebuffer);
    }
}

}  // namespace
