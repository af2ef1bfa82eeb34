// The Tunnel's generated content as the part reads it: the scene has the
// cameras of its shots and exactly as many projectors as the part has shadow
// maps, and the parameter file cuts the camera and switches the walkers to
// cubes and back on the music only; the shop names of the street's atlas
// keep to where the boards show them whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "LightwaveSceneLoader.h"
#include "Schedule.h"
#include "StreetAtlas.h"
#include "loaders/PNGLoader.h"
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

namespace {

// The grey of a texel of the signboard tile of street-diff, at (u, v) in the
// tile (v up, as the meshes address it).
class SignTile {
public:
    bool read() {
        ember::PNGLoader png;
        if (!png.readImage(kData + "textures/street-diff.png", image_)) return false;
        return image_.width == image_.height && image_.width == qmgen::StreetAtlas::Grid * kTile;
    }
    float grey(float u, float v) const {
        const int t = qmgen::StreetAtlas::Signboard, grid = qmgen::StreetAtlas::Grid;
        // Rows are stored bottom-up, as v runs.
        const int x = (t % grid) * kTile + std::min(kTile - 1, int(u * kTile));
        const int y = (t / grid) * kTile + std::min(kTile - 1, int(v * kTile));
        const uint8_t* p = image_.pixels + size_t(y) * image_.rowBytes() + size_t(x) * image_.channels;
        return (p[0] + p[1] + p[2]) / (3.0f * 255.0f);
    }

    static constexpr int kTile = qmgen::StreetAtlas::TileSize;

private:
    ember::DecodedImage image_;
};

}  // namespace

// A board longer than its name shows the strip about its band's seam on
// either side of it, and a board's top its band's edges: letters there would
// show as fragments of a name. Each band has its name in the middle, paler
// than the paint around it.
TEST(TunnelContent, ShopNamesStayClearOfTheirBandsPlainPaint) {
    SignTile tile;
    ASSERT_TRUE(tile.read());
    const float band = 1.0f / qmgen::StreetAtlas::SignBands, plain = qmgen::StreetAtlas::SignPlain;
    const float step = 1.0f / SignTile::kTile;
    for (int b = 0; b < qmgen::StreetAtlas::SignBands; ++b) {
        const float bottom = qmgen::StreetAtlas::signBandBottom(qmgen::StreetAtlas::ShopName(b));
        float plainBrightest = 0.0f, nameBrightest = 0.0f;
        std::vector<float> paint;
        for (float f = 0.5f * step; f < band; f += step) {
            const float within = f / band;
            const bool lettering = within > 0.16f && within < 0.84f;
            for (float u = 0.5f * step; u < 1.0f; u += step) {
                const float g = tile.grey(u, bottom + f);
                const bool seam = u < plain || u > 1.0f - plain;
                // The gilt lines run along the whole band.
                if (std::fabs(within - 0.12f) < 0.04f || std::fabs(within - 0.88f) < 0.04f) continue;
                if (seam || !lettering) {
                    plainBrightest = std::max(plainBrightest, g);
                    paint.push_back(g);
                } else if (u > 0.4f && u < 0.6f) {
                    nameBrightest = std::max(nameBrightest, g);
                }
            }
        }
        std::nth_element(paint.begin(), paint.begin() + paint.size() / 2, paint.end());
        const float ground = paint[paint.size() / 2];
        EXPECT_LT(plainBrightest, ground * 1.6f + 0.04f) << "band " << b;
        EXPECT_GT(nameBrightest, ground * 2.0f + 0.1f) << "band " << b;
    }
}
