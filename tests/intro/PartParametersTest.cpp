// The parameter-file container: save then load restores every stored value
// (the depth-of-field passes always come back as 2), envelope blocks are
// required, raw tails are not. The composite's settings need no GL context.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "IntroTestSupport.h"
#include "Part.h"
#include "core/Logger.h"
#include "post/BlitEngine.h"
#include "post/GlowEngine.h"
#include "post/SSAOEngine.h"
#include "scene/Envelope.h"
#include "scene/Scene.h"
#include "shared/DemoPart.h"
#include "shared/PartParameters.h"

namespace {

using ember::BlitEngine;
using ember::Envelope;
using ember::Ref;
using introtest::openLog;
using introtest::ramp;
using introtest::readLog;
using qm::PartParameters;

// Each save and load here gets a fresh engine whose effects are created offline, so the settings
// can be written and read without a GL context.
Ref<BlitEngine> offlineBlit() {
    Ref<BlitEngine> blit(new BlitEngine());
    blit->createOfflineEffects();
    return blit;
}

// The fields of a part like the Intro: six envelopes and a 20-float tail.
struct IntroLike {
    Ref<Envelope> env[6];
    float tail[20];
    PartParameters list;
    // The tail starts at -1 so a test can tell which floats a load overwrote. The six envelopes
    // are registered before the tail, in the same order as their blocks in the file.
    IntroLike() {
        for (int i = 0; i < 20; ++i) tail[i] = -1.0f;
        for (auto& e : env) list.envelope("envelope", &e);
        list.floats("tail", tail, 20);
    }
};

std::string savedIntro() {
    IntroLike src;
    // Envelope i ramps from (i, 10i) to (i+8, -i); for i = 2 that is (2, 20) to (10, -2).
    for (int i = 0; i < 6; ++i) src.env[i] = ramp(float(i), float(10 * i), float(i + 8), float(-i));
    for (int i = 0; i < 20; ++i) src.tail[i] = 0.5f * float(i) + 0.125f;
    Ref<BlitEngine> blit = offlineBlit();
    // The blur pass count is set to 7 only so the load can be seen forcing it to 2.
    blit->passCounts[BlitEngine::SlotBlur] = 7;
    blit->passCounts[BlitEngine::SlotGlow] = 3;
    blit->effectFlags[BlitEngine::SlotGlow] = true;
    blit->gammaParams[0] = 1.7f;
    blit->getGlowEngine()->color[1] = 0.6f;
    std::stringstream out;
    EXPECT_TRUE(src.list.save(out, *blit));
    return out.str();
}

TEST(PartParameters, SaveThenLoadRestoresEveryValueWithTwoBlurPasses) {
    const std::string bytes = savedIntro();
    // BLIT, six envelopes of two keys, 80 bytes of tail.
    ASSERT_EQ(bytes.size(), size_t(BlitEngine::BlockSize + 6 * (20 + 2 * 40) + 80));
    // Envelope blocks begin right after the BLIT block; the size check above gives each two-key
    // envelope 20 + 2 * 40 = 100 bytes, and the 20-float tail 80 bytes.
    EXPECT_EQ(bytes.substr(BlitEngine::BlockSize, 4), "ENVL");

    IntroLike dst;
    Ref<BlitEngine> blit = offlineBlit();
    std::istringstream in(bytes);
    ASSERT_TRUE(dst.list.load(in, *blit));
    EXPECT_EQ(blit->passCounts[BlitEngine::SlotBlur], 2);
    EXPECT_EQ(blit->passCounts[BlitEngine::SlotGlow], 3);
    EXPECT_TRUE(blit->effectFlags[BlitEngine::SlotGlow]);
    EXPECT_EQ(blit->variant, 2);
    EXPECT_EQ(blit->gammaParams[0], 1.7f);
    EXPECT_EQ(blit->getGlowEngine()->color[1], 0.6f);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(dst.env[i]);
        EXPECT_EQ(dst.env[i]->keyCount(), 2);
        // Beat i+4 is the ramp's midpoint, so the value is the mean of its end values: for i = 2,
        // (20 + -2) / 2 = 9.
        EXPECT_FLOAT_EQ(dst.env[i]->evaluate(float(i) + 4.0f), (10.0f * i - i) * 0.5f);
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(dst.tail[i], 0.5f * float(i) + 0.125f);

    // Written again, the file is the same except for the forced pass count.
    std::stringstream again;
    ASSERT_TRUE(dst.list.save(again, *blit));
    std::string expected = bytes;
    // 4 + 4 * 14 + 7 = 67. Only the byte at offset 67 differs between the first save and the save
    // after loading, and its value becomes 2.
    const size_t blurPasses = 4 + 4 * (1 + 4 + 4 + 2 + 3) + 7;
    expected[blurPasses] = 2;
    EXPECT_EQ(again.str(), expected);
}

TEST(PartParameters, IntroCutInsideItsTailStillLoads) {
    const std::string bytes = savedIntro();
    // Keep three and a half floats of the tail.
    IntroLike dst;
    Ref<BlitEngine> blit = offlineBlit();
    // The cut keeps 14 of the 80 tail bytes: three whole floats (12 bytes) and half of the fourth.
    std::istringstream in(bytes.substr(0, bytes.size() - 80 + 14));
    ASSERT_TRUE(dst.list.load(in, *blit));
    EXPECT_EQ(dst.tail[0], 0.125f);
    EXPECT_EQ(dst.tail[2], 1.125f);
    EXPECT_EQ(dst.tail[3], -1.0f);  // cut inside: the old value stays
    EXPECT_EQ(dst.tail[19], -1.0f);
}

TEST(PartParameters, HouseCutAfterItsFourthEnvelopeFails) {
    openLog();
    // House: five envelopes, no tail.
    Ref<Envelope> src[5], dst[5];
    PartParameters save, load;
    for (int i = 0; i < 5; ++i) {
        src[i] = ramp(0.0f, float(i), 4.0f, 1.0f);
        save.envelope("envelope", &src[i]);
        load.envelope("envelope", &dst[i]);
    }
    Ref<BlitEngine> blit = offlineBlit();
    std::stringstream out;
    ASSERT_TRUE(save.save(out, *blit));
    const std::string bytes = out.str();
    // 4 * 100 bytes of envelopes follow the BLIT block, so the cut lands exactly where the fifth
    // ENVL block would start.
    const size_t four = BlitEngine::BlockSize + 4 * (20 + 2 * 40);
    {
        std::istringstream whole(bytes);
        // The uncut file loads first, which shows that the cut alone makes the second load fail.
        EXPECT_TRUE(load.load(whole, *offlineBlit()));
    }
    std::istringstream cut(bytes.substr(0, four));
    EXPECT_FALSE(load.load(cut, *offlineBlit()));
    // The four read before the failure keep their new contents.
    EXPECT_EQ(dst[3]->evaluate(0.0f), 3.0f);
    EXPECT_NE(readLog().find("Envelope::read"), std::string::npos) << readLog();
}

TEST(PartParameters, WrongBlockTagsFail) {
    std::string bytes = savedIntro();
    struct Case {
        size_t offset;
        const char* why;
    };
    // Offsets: 0 is the BLIT tag; 4 + 56 + 7 + 28 = 95 is the effect block's tag; then the start
    // of the first envelope, and 3 * 100 bytes further the fourth.
    const Case cases[] = {{0, "BLIT tag"},
                          {4 + 4 * 14 + 7 + 28, "effect block tag"},
                          {size_t(BlitEngine::BlockSize), "first ENVL"},
                          {size_t(BlitEngine::BlockSize + 3 * 100), "fourth ENVL"}};
    for (const Case& c : cases) {
        // Each case damages one byte of a fresh copy and loads into a fresh IntroLike, so a
        // failure can only come from that byte.
        std::string damaged = bytes;
        damaged[c.offset] = 'X';
        IntroLike dst;
        std::istringstream in(damaged);
        EXPECT_FALSE(dst.list.load(in, *offlineBlit())) << c.why;
    }
}

TEST(PartParameters, SingleKeyCameraEnvelopeIsConstant) {
    Ref<Envelope> camera(new Envelope());
    Envelope::Key k;
    k.value = 0.0f;
    camera->addKey(k);
    PartParameters list;
    list.envelope("camera", &camera);
    std::stringstream out;
    ASSERT_TRUE(list.save(out, *offlineBlit()));
    Ref<Envelope> loaded;
    PartParameters read;
    read.envelope("camera", &loaded);
    // The same stream that was written is read back, and reading starts at its beginning.
    ASSERT_TRUE(read.load(out, *offlineBlit()));
    // With one key the value is 0 at every beat, including beats before and far beyond the key.
    for (float beat : {-10.0f, 0.0f, 17.5f, 95.9f, 500.0f}) EXPECT_EQ(loaded->evaluate(beat), 0.0f);
}

TEST(PartParameters, MissingFileFailsWithALogLine) {
    openLog();
    // The using-declaration lets the test call DemoPart's protected loader. The empty scene from
    // buildScene is never used.
    struct Probe : qm::DemoPart {
        Probe() : DemoPart("Probe") {}
        Ref<ember::Scene> buildScene() override { return {}; }
        using DemoPart::loadParameters;
    };
    Ref<Probe> part(new Probe());
    EXPECT_FALSE(part->loadParameters("no-such-part.dat"));
    // The logged path carries the data/ prefix that the loader puts in front of the file name.
    EXPECT_NE(readLog().find("data/no-such-part.dat"), std::string::npos);
}

}  // namespace
