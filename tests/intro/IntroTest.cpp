// The Intro part without its renderer: the per-frame values update computes
// from the envelopes, the camera choice, the parameter file's item order, and
// buildScene refusing damaged instance files (on a real GL context, since the
// good files become buffer textures before a bad one is met).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "IntroTestSupport.h"
#include "core/Logger.h"
#include "parts/Intro.h"
#include "parts/StutterClock.h"
#include "post/BlitEngine.h"
#include "rend/Registry.h"
#include "scene/Camera.h"
#include "scene/Envelope.h"
#include "scene/Scene.h"
#include "shared/InstanceFile.h"
#include "support/GLTestContext.h"

namespace {

using ember::Envelope;
using ember::Ref;
using introtest::openLog;
using introtest::ramp;
using introtest::readLog;
using qm::InstanceFile;
using qm::Intro;

Ref<Envelope> constant(float v) {
    Ref<Envelope> e(new Envelope());
    Envelope::Key k;
    k.value = v;
    e->addKey(k);
    return e;
}

TEST(Intro, UpdateTurnsEnvelopesAndTheClockIntoUniformValues) {
    Ref<Intro> intro(new Intro());
    intro->parameters().setEnvelope("wobbleEnvelope", ramp(0.0f, 2.0f, 96.0f, 10.0f));
    intro->parameters().setEnvelope("morphParamsEnvelope", ramp(0.0f, 0.0f, 16.0f, 1.0f));
    intro->parameters().setEnvelope("effectEnvelope", ramp(0.0f, 1.0f, 64.0f, -1.0f));
    intro->parameters().setEnvelope("morphEnvelope", ramp(0.0f, 0.0f, 64.0f, 3.0f));
    // Frame values from -24 at beat 64 rising 8 a beat: negative values truncate toward zero.
    intro->parameters().setEnvelope("danceEnvelope", ramp(64.0f, -24.0f, 72.0f, 40.0f));
    std::vector<int32_t> pairs;
    // Pair k points at record 100k and holds 10 + k records.
    for (int32_t k = 0; k < 5; ++k) pairs.insert(pairs.end(), {100 * k, 10 + k});
    intro->setDanceFrames(pairs);
    intro->setWobblePhase(0.5f);
    for (float beat : {0.0f, 4.0f, 9.3f, 16.0f, 40.5f, 64.0f, 64.2f, 66.9f, 95.9f}) {
        intro->update(beat, 1.0f / 60.0f);
        // Expected values assume the ramps hold their end values outside their span, hence
        // min(beat, 64); for example, at beat 48 the frequency is 6.
        const float frequency = 2.0f + 8.0f * beat / 96.0f;
        // The phase goes inside the sine, and the sine's amplitude is 0.25.
        const float wobble = std::sin(frequency * beat + 0.5f) * 0.25f;
        EXPECT_FLOAT_EQ(intro->wobbleFrequency(), frequency) << beat;
        EXPECT_NEAR(intro->wobble(), wobble, 1e-5f) << beat;
        EXPECT_FLOAT_EQ(intro->morphParams()[1], std::min(beat / 16.0f, 1.0f)) << beat;
        // The effect envelope runs from 1 at beat 0 down to -1 at beat 64, and the wobble is added
        // on top of it.
        EXPECT_NEAR(intro->effectScale(), (1.0f - std::min(beat, 64.0f) / 32.0f) + wobble, 1e-5f) << beat;
        EXPECT_NEAR(intro->morph(), 3.0f * std::min(beat, 64.0f) / 64.0f, 1e-5f) << beat;
        EXPECT_EQ(intro->warpedTime(), qm::StutterClock::warpedTime(beat)) << beat;
    }
    struct Frame {
        float beat;
        int32_t pair;
    };
    // 64.2: -22.4 -> -22, 4294967274 mod 5 = 4; 66.9: -0.8 -> 0; before 64 the
    // envelope holds -24: 4294967272 mod 5 = 2.
    const Frame frames[] = {{64.2f, 4}, {66.9f, 0}, {10.0f, 2}, {70.0f, 4}};
    for (const Frame& f : frames) {
        intro->update(f.beat, 0.0f);
        EXPECT_EQ(intro->instanceBufferOffset(), 100 * f.pair) << f.beat;
        // The instance count is the count half of the pair that was chosen.
        EXPECT_EQ(intro->danceInstances(), 10 + f.pair) << f.beat;
    }
}

TEST(Intro, CameraEnvelopeFloorsAndClampsToTheCameraList) {
    Ref<Intro> intro(new Intro());
    // Three cameras, so index 2 is the top of the clamp.
    for (int i = 0; i < 3; ++i) intro->cameras.push_back(new ember::Camera(45.0f, 0.25f, 512.0f));
    intro->partEnvelope = constant(0.0f);
    for (float beat : {0.0f, 15.0f, 50.0f, 95.9f}) {
        intro->update(beat, 0.0f);
        EXPECT_EQ(intro->camera.get(), intro->cameras[0].get()) << beat;
    }
    struct Case {
        float value;
        int32_t camera;
    };
    // The value is floored, then clamped: -0.5 floors to -1 and is raised to 0, 2.5 gives 2, 7 is
    // cut to 2, and NaN falls back to 0.
    const Case cases[] = {{-3.0f, 0}, {-0.5f, 0}, {0.99f, 0}, {1.0f, 1}, {2.5f, 2}, {7.0f, 2}, {NAN, 0}};
    for (const Case& c : cases) {
        intro->partEnvelope = constant(c.value);
        intro->update(1.0f, 0.0f);
        EXPECT_EQ(intro->camera.get(), intro->cameras[c.camera].get()) << c.value;
    }
}

TEST(Intro, SaveThenLoadRestoresEnvelopesAndTheTailInFileOrder) {
    Ref<Intro> source(new Intro());
    Ref<ember::BlitEngine> blit(new ember::BlitEngine());
    blit->createOfflineEffects();
    // The source gets 9 passes; the copy below reports 2 after loading.
    blit->passCounts[0] = 9;
    // Intro reads its composite from the part; the test gives it the offline one.
    source->setComposite(blit.get());
    // Envelope i holds the value i, so evaluating each loaded envelope reveals the file order.
    source->partEnvelope = constant(0.0f);
    source->parameters().setEnvelope("morphParamsEnvelope", constant(1.0f));
    source->parameters().setEnvelope("effectEnvelope", constant(2.0f));
    source->parameters().setEnvelope("wobbleEnvelope", constant(3.0f));
    source->parameters().setEnvelope("morphEnvelope", constant(4.0f));
    source->parameters().setEnvelope("danceEnvelope", constant(5.0f));
    const char* const tailNames[] = {"superShapeParams", "morphParams", "sphereParams", "spikeParams",
                                     "knotParams"};
    float* tails[5];
    for (int r = 0; r < 5; ++r) tails[r] = source->parameters().floats(tailNames[r]);
    // Row r element i holds 10r + i, so the first float of the tail is 0 and the last is 43.
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 4; ++i) tails[r][i] = float(10 * r + i);
    std::stringstream out;
    ASSERT_TRUE(source->save(out));
    const std::string bytes = out.str();
    // Each single-key envelope takes 60 bytes, and the tail is five rows of four floats: 80 bytes.
    ASSERT_EQ(bytes.size(), size_t(ember::BlitEngine::BlockSize + 6 * 60 + 80));
    // The tail starts with superShapeParams and ends with knotParams.
    float first, last;
    std::memcpy(&first, bytes.data() + bytes.size() - 80, 4);
    std::memcpy(&last, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(first, 0.0f);
    EXPECT_EQ(last, 43.0f);

    Ref<Intro> copy(new Intro());
    Ref<ember::BlitEngine> other(new ember::BlitEngine());
    other->createOfflineEffects();
    copy->setComposite(other.get());
    std::istringstream in(bytes);
    ASSERT_TRUE(copy->load(in));
    EXPECT_EQ(other->passCounts[0], 2);
    const char* const envelopeNames[] = {"camera",         "morphParamsEnvelope", "effectEnvelope",
                                         "wobbleEnvelope", "morphEnvelope",       "danceEnvelope"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(copy->parameters().envelope(envelopeNames[i])->evaluate(33.0f), float(i));
    float* copied[5];
    for (int r = 0; r < 5; ++r) copied[r] = copy->parameters().floats(tailNames[r]);
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(copied[r][i], float(10 * r + i));
}

TEST(Intro, DepthOfFieldOpensWhileACloudHoldsAndSaveKeepsTheFile) {
    Ref<Intro> source(new Intro());
    Ref<ember::BlitEngine> blit(new ember::BlitEngine());
    blit->createOfflineEffects();
    blit->passCounts[0] = 2;
    // Focus at 8, sharp range 1.6 and full-blur range 6: the ratio of 3.75 must survive any
    // opening.
    const float focus[3] = {8.0f, 1.6f, 6.0f};
    std::copy(focus, focus + 3, blit->dofParams);
    source->setComposite(blit.get());
    for (const char* name : {"camera", "morphParamsEnvelope", "effectEnvelope", "wobbleEnvelope",
                             "morphEnvelope", "danceEnvelope"})
        source->parameters().setEnvelope(name, constant(0.0f));
    std::stringstream file;
    ASSERT_TRUE(source->save(file));

    Ref<Intro> intro(new Intro());
    Ref<ember::BlitEngine> composite(new ember::BlitEngine());
    composite->createOfflineEffects();
    intro->setComposite(composite.get());
    std::istringstream in(file.str());
    ASSERT_TRUE(intro->load(in));
    // The clouds' assembly: scattered at 0, in place from 10.
    intro->parameters().setEnvelope("morphParamsEnvelope", ramp(0.0f, 0.0f, 10.0f, 1.0f));
    struct Case {
        float beat;
        bool asRead;    // the file's depth of field: a cloud on the move
        bool allSharp;  // nothing blurred up to the far plane: a cloud holding
    };
    const Case cases[] = {{0.0f, true, false},
                          {5.0f, true, false},
                          {9.0f, false, false},
                          {10.0f, false, true},
                          {30.0f, false, true}};
    float previousSharp = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beat);
        intro->update(c.beat, 0.0f);
        EXPECT_EQ(composite->dofParams[0], focus[0]);
        if (c.asRead) {
            EXPECT_EQ(intro->focusOpening(), 0.0f);
            EXPECT_FLOAT_EQ(composite->dofParams[1], focus[1]);
            EXPECT_FLOAT_EQ(composite->dofParams[2], focus[2]);
        } else {
            EXPECT_GT(composite->dofParams[1], focus[1]);
        }
        // The sharp range and the full-blur range grow together.
        EXPECT_NEAR(composite->dofParams[2] / composite->dofParams[1], focus[2] / focus[1], 1e-3f);
        // All sharp means the sharp range reaches 512 - 8 = 504, from the focus out to the far
        // plane.
        EXPECT_EQ(composite->dofParams[1] >= 512.0f - focus[0], c.allSharp);
        // The sharp range never shrinks as the beat advances.
        EXPECT_GE(composite->dofParams[1], previousSharp);
        previousSharp = composite->dofParams[1];
    }
    // What a frame opened never reaches the file.
    std::stringstream saved;
    ASSERT_TRUE(intro->save(saved));
    // The composite block saved after the frames matches the one first written, byte for byte.
    EXPECT_EQ(saved.str().substr(0, ember::BlitEngine::BlockSize),
              file.str().substr(0, ember::BlitEngine::BlockSize));
}

TEST(Intro, FocusOpensOnlyOverTheLastStretchOfAnArrival) {
    const struct {
        float assembled;
        float opening;
    } cases[] = {{-0.3f, 0.0f}, {0.0f, 0.0f}, {0.6f, 0.0f}, {0.79f, 0.5f}, {0.98f, 1.0f}, {1.2f, 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(Intro::focusOpeningFor(c.assembled), c.opening, 1e-3f) << c.assembled;
    float previous = 0.0f;
    // Sweep in steps of 0.01: the opening never falls as assembly grows.
    for (float a = 0.0f; a <= 1.0f; a += 0.01f) {
        EXPECT_GE(Intro::focusOpeningFor(a), previous) << a;
        previous = Intro::focusOpeningFor(a);
    }
}

// The shaped field steps back behind the credits only: none behind the
// logos, all of it while the credits hold, smoothly in and out.
TEST(Intro, TheFieldStepsBackOnlyWhileTheCreditsHold) {
    const struct {
        float beat, recede;
    } cases[] = {{0.0f, 0.0f},  {15.9f, 0.0f}, {16.0f, 0.0f}, {17.0f, 0.5f}, {18.0f, 1.0f},
                 {24.0f, 1.0f}, {30.0f, 1.0f}, {31.0f, 0.5f}, {32.0f, 0.0f}, {48.0f, 0.0f}};
    Ref<Intro> intro(new Intro());
    for (const auto& c : cases) {
        // The static function and the value update stores must agree at every beat.
        EXPECT_NEAR(Intro::fieldRecedeAt(c.beat), c.recede, 1e-6f) << c.beat;
        intro->update(c.beat, 0.0f);
        EXPECT_NEAR(intro->fieldRecede(), c.recede, 1e-6f) << c.beat;
    }
}

TEST(Intro, LoadWithoutCompositeFails) {
    openLog();
    Ref<Intro> intro(new Intro());
    // No composite was set, so load fails before reading and names Intro::load() in the log.
    std::istringstream in("BLIT");
    EXPECT_FALSE(intro->load(in));
    EXPECT_NE(readLog().find("Intro::load()"), std::string::npos);
}

// Writes the four instance files into data/models, replacing one by bytes.
void writeInstanceFiles(const std::string& damagedName, const std::string& damagedBytes) {
    std::filesystem::create_directories("data/models");
    InstanceFile cloud;
    // Two records of four floats each, so stride 16 and count 2.
    cloud.records = {0, 0, 0, 0.1f, 1, 0, 0, 0.1f};
    InstanceFile dance = cloud;
    // Two frames of one record each, starting at records 0 and 1.
    dance.frames = {0, 1, 1, 1};
    for (const char* name : {"marrow.vbo", "qm.vbo", "cred.vbo", "dance.avbo"}) {
        std::ofstream out(std::string("data/models/") + name, std::ios::binary);
        // An empty damaged name matches no file, so all four are written good.
        if (damagedName == name)
            out << damagedBytes;
        else if (std::string(name) == "dance.avbo")
            dance.write(out, true);
        else
            cloud.write(out, false);
    }
}

// Stride and then count, each written little-endian.
std::string header(int32_t stride, int32_t count) {
    std::string s;
    for (int32_t v : {stride, count})
        for (int i = 0; i < 4; ++i) s.push_back(char((uint32_t(v) >> (8 * i)) & 0xff));
    return s;
}

TEST(Intro, DamagedInstanceFilesFailBuildSceneWithALogLine) {
    EMBER_REQUIRE_GL();
    struct Case {
        const char* file;
        std::string bytes;
        const char* why;
    };
    // 2 records of 16 bytes need 32 bytes, but only 20 follow; 0x40000000 * 16 is 2^34 bytes, more
    // than 32 bits can hold.
    const Case cases[] = {
        {"qm.vbo", header(16, 2) + std::string(20, '\0'), "truncated records"},
        {"cred.vbo", header(16, 0x40000000) + std::string(32, '\0'), "huge count"},
        {"marrow.vbo", header(0, 2) + std::string(32, '\0'), "zero stride"},
        {"dance.avbo", header(0x7ffffff0, 0), "huge frame table"},
        {"dance.avbo", header(0, 16) + header(2, 0), "no frames"},
    };
    for (const Case& c : cases) {
        // Cleared before each case, so no file from the case before remains.
        std::filesystem::remove_all("data");
        writeInstanceFiles(c.file, c.bytes);
        openLog();
        Ref<Intro> intro(new Intro());
        EXPECT_FALSE(intro->buildScene()) << c.why;
        EXPECT_NE(readLog().find(std::string("data/models/") + c.file), std::string::npos) << c.why << "\n"
                                                                                           << readLog();
        // Good files become textures before the bad one is met, so the registry is emptied for the
        // next case.
        ember::textureRegistry().clear();
    }
    // A missing file fails the same way.
    std::filesystem::remove_all("data");
    writeInstanceFiles("", "");
    std::filesystem::remove("data/models/cred.vbo");
    openLog();
    Ref<Intro> intro(new Intro());
    EXPECT_FALSE(intro->buildScene());
    EXPECT_NE(readLog().find("data/models/cred.vbo"), std::string::npos);
    ember::textureRegistry().clear();
}

}  // namespace
