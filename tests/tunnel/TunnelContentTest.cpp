// The Tunnel's generated content as the part reads it: the scene has the
// cameras of its shots and exactly as many projectors as the part has shadow
// maps, and the parameter file cuts the camera and switches the walkers to
// cubes and back on the music only.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "LightwaveSceneLoader.h"
#include "Schedule.h"
#include "loaders/gzstream.h"
#include "parts/Tunnel.h"
#include "parts/TunnelLightNodeOp.h"
#include "post/BlitEngine.h"
#include "scene/Envelope.h"

namespace {

const std::string kData = std::string(EMBER_RUN_DIR) + "/data/";

constexpr float kBegin = qm::Schedule::Tunnel.begin;
constexpr float kEnd = qm::Schedule::Tunnel.end;
// The song's last statement (where the breakdown ends), a boom off the phrase grid.
constexpr float kLastStatement = qm::Schedule::BreakdownEnd;

// Phrase starts (counted from the part's first beat) and the last statement.
bool onTheMusic(float beat) {
    const float phrase = (beat - kBegin) / qm::Schedule::Phrase;
    return phrase == std::floor(phrase) || beat == kLastStatement;
}

TEST(TunnelContent, TheSceneHasItsShotsAndOneProjectorPerShadowMap) {
    ember::Ref<ember::LightwaveSceneLoader> loader(new ember::LightwaveSceneLoader(qm::Schedule::Tempo));
    ASSERT_TRUE(loader->open(kData + "scenes/tunnel.lwz"));
    int cameras = 0, projectors = 0;
    for (const ember::SceneItem& item : loader->items()) {
        cameras += item.kind == ember::SceneItem::CameraItem;
        projectors += item.kind == ember::SceneItem::LightItem && item.lightType == 5;
    }
    // Eight shots between 356 and 490 (the camera envelope picks among them).
    EXPECT_GE(cameras, 8);
    // Every projector casts a shadow into a map of its own: one more would
    // light the walkers without their shadows, one fewer leaves a map unused.
    EXPECT_EQ(projectors, qm::TunnelLightNodeOp::ShadowMaps);
}

TEST(TunnelContent, CutsAndTheVoxelSwitchLandOnTheMusic) {
    ember::Ref<qm::Tunnel> part(new qm::Tunnel());
    ember::Ref<ember::BlitEngine> blit(new ember::BlitEngine());
    blit->createOfflineEffects();
    part->setComposite(blit.get());
    ember::gzifstream in((kData + "tunnel.dat").c_str());
    ASSERT_TRUE(part->load(in));

    ember::Ref<ember::LightwaveSceneLoader> loader(new ember::LightwaveSceneLoader(qm::Schedule::Tempo));
    ASSERT_TRUE(loader->open(kData + "scenes/tunnel.lwz"));
    int cameras = 0;
    for (const ember::SceneItem& item : loader->items()) cameras += item.kind == ember::SceneItem::CameraItem;

    struct Changes {
        const char* envelope;
        size_t atLeast;  // distinct values over the part
    };
    for (const Changes& c : {Changes{"camera", 8}, Changes{"voxelSwitch", 2}}) {
        SCOPED_TRACE(c.envelope);
        const ember::Envelope* e = part->parameters().envelope(c.envelope);
        ASSERT_NE(e, nullptr);
        float previous = e->evaluate(kBegin);
        std::set<float> values{previous};
        for (float beat = kBegin; beat < kEnd; beat += 1.0f / 32.0f) {
            const float v = e->evaluate(beat);
            if (v != previous) {
                EXPECT_TRUE(onTheMusic(beat)) << "changes at " << beat << " from " << previous << " to " << v;
                previous = v;
            }
            values.insert(v);
        }
        EXPECT_GE(values.size(), c.atLeast);
    }
    // Every camera the envelope picks is one the scene has.
    const ember::Envelope* camera = part->parameters().envelope("camera");
    for (float beat = kBegin; beat < kEnd; beat += 0.25f) {
        const float index = camera->evaluate(beat);
        EXPECT_EQ(index, std::floor(index)) << beat;
        EXPECT_GE(index, 0.0f) << beat;
        EXPECT_LT(index, static_cast<float>(cameras)) << beat;
    }
    // The walkers burst into cubes on the last statement and are rebuilt on
    // the crash 20 beats later.
    const ember::Envelope* voxelSwitch = part->parameters().envelope("voxelSwitch");
    EXPECT_LE(voxelSwitch->evaluate(kLastStatement - 1.0f / 32.0f), 0.5f);
    EXPECT_GT(voxelSwitch->evaluate(kLastStatement), 0.5f);
    EXPECT_GT(voxelSwitch->evaluate(467.9f), 0.5f);
    EXPECT_LE(voxelSwitch->evaluate(468.0f), 0.5f);
    for (float beat = kBegin; beat < kEnd; beat += 0.25f)
        EXPECT_GT(part->parameters().envelope("voxelSizeEnvelope")->evaluate(beat), 0.0f) << beat;
}

}  // namespace
