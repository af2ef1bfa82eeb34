// The Tunnel part without a renderer: the ending's timing as update and the
// frame's decisions see it, the parameter file's layout, and the two scene
// loader hooks on the items of a written scene file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LightwaveSceneLoader.h"
#include "LightwaveSceneWriter.h"
#include "core/Logger.h"
#include "parts/Tunnel.h"
#include "parts/TunnelLightNodeOp.h"
#include "parts/TunnelNodeOp.h"
#include "parts/WalkerSubModelImpostor.h"
#include "post/BlitEngine.h"
#include "rend/Framebuffer.h"
#include "rend/Registry.h"
#include "rend/Texture2D.h"
#include "scene/Camera.h"
#include "scene/Envelope.h"
#include "scene/Group.h"
#include "scene/Light.h"
#include "scene/ProjectiveLight.h"
#include "scene/SubModel.h"

namespace {

using namespace ember;
using qm::Tunnel;
using qm::TunnelLightNodeOp;
using qm::TunnelNodeOp;
using qm::WalkerSubModelImpostor;
using qmgen::LightwaveItem;
using qmgen::LightwaveSceneWriter;

Ref<Envelope> constant(float v) {
    return LightwaveSceneWriter::constant(v);
}

// A Tunnel with an offline composite, as its set-up leaves it before the
// parameter file is read.
Ref<Tunnel> offlineTunnel() {
    Ref<Tunnel> tunnel(new Tunnel());
    Ref<BlitEngine> blit(new BlitEngine());
    blit->createOfflineEffects();
    tunnel->setComposite(blit.get());
    return tunnel;
}

TEST(Tunnel, TheFadeTakesGammaFromOneAt470ToZeroAt485) {
    Ref<Tunnel> tunnel = offlineTunnel();
    struct Case {
        float beat, gamma;
    };
    // Halfway the smoothstep is exactly one half.
    const Case cases[] = {{356.0f, 1.0f},
                          {440.0f, 1.0f},
                          {470.0f, 1.0f},
                          {477.5f, 0.5f},
                          {485.0f, 0.0f},
                          {489.9f, 0.0f},
                          {473.0f, 1.0f - 0.2f * 0.2f * (3.0f - 0.4f)}};
    for (const Case& c : cases) {
        tunnel->composite()->gammaParams[0] = -7.0f;
        tunnel->update(c.beat, 1.0f / 30.0f);
        EXPECT_NEAR(tunnel->composite()->gammaParams[0], c.gamma, 1e-6f) << c.beat;
    }
}

// Gamma alone leaves a highlight the tone map carried to within a hair of
// white lit after 485; the exposure read from the file falls with it.
TEST(Tunnel, TheExposureFromTheParameterFileFadesWithTheGamma) {
    Ref<Tunnel> source = offlineTunnel();
    source->composite()->gammaParams[1] = 0.3f;
    source->parameters().setEnvelope("camera", constant(0.0f));
    source->parameters().setEnvelope("voxelSwitch", constant(0.0f));
    source->parameters().setEnvelope("voxelSizeEnvelope", constant(0.07f));
    std::stringstream file;
    ASSERT_TRUE(source->save(file));
    Ref<Tunnel> tunnel = offlineTunnel();
    ASSERT_TRUE(tunnel->load(file));
    EXPECT_FLOAT_EQ(tunnel->exposure(), 0.3f);
    const float cases[][2] = {
        {440.0f, 0.3f}, {470.0f, 0.3f}, {477.5f, 0.15f}, {485.0f, 0.0f}, {489.9f, 0.0f}};
    for (const auto& c : cases) {
        tunnel->update(c[0], 1.0f / 30.0f);
        EXPECT_NEAR(tunnel->composite()->gammaParams[1], c[1], 1e-6f) << c[0];
    }
    // Back before the fade (a seek), the file's exposure again.
    tunnel->update(400.0f, 0.0f);
    EXPECT_FLOAT_EQ(tunnel->composite()->gammaParams[1], 0.3f);
}

// The fade is the frame's, not the file's: a save in the middle of it writes
// the exposure and gamma the file gave, byte for byte.
TEST(Tunnel, ASaveDuringTheFadeWritesTheLoadedExposure) {
    Ref<Tunnel> source = offlineTunnel();
    source->composite()->gammaParams[0] = 0.9f;
    source->composite()->gammaParams[1] = 0.3f;
    source->parameters().setEnvelope("camera", constant(0.0f));
    source->parameters().setEnvelope("voxelSwitch", constant(0.0f));
    source->parameters().setEnvelope("voxelSizeEnvelope", constant(0.07f));
    source->composite()->passCounts[BlitEngine::SlotBlur] = 2;  // as a load leaves it
    std::stringstream file;
    ASSERT_TRUE(source->save(file));
    const std::string written = file.str();

    Ref<Tunnel> tunnel = offlineTunnel();
    ASSERT_TRUE(tunnel->load(file));
    tunnel->update(480.0f, 1.0f / 30.0f);
    ASSERT_LT(tunnel->composite()->gammaParams[1], 0.3f);  // the frame is fading
    std::stringstream saved;
    ASSERT_TRUE(tunnel->save(saved));
    EXPECT_EQ(saved.str(), written);
    Ref<Tunnel> reread = offlineTunnel();
    ASSERT_TRUE(reread->load(saved));
    EXPECT_FLOAT_EQ(reread->exposure(), 0.3f);
    EXPECT_FLOAT_EQ(reread->composite()->gammaParams[0], 0.9f);
}

TEST(Tunnel, ConesAndEndTextFollowTheBreakdownAndTheEnd) {
    struct Case {
        float beat;
        bool cones, text;
        float fade;
    };
    const Case cases[] = {
        {435.99f, false, false, 0.0f}, {436.0f, true, false, 0.0f},  {447.99f, true, false, 0.0f},
        {448.0f, false, false, 0.0f},  {452.0f, false, false, 0.0f}, {452.5f, false, true, 0.00725f},
        {457.0f, false, true, 0.5f},   {462.0f, false, true, 1.0f},  {489.0f, false, true, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tunnel::drawsCones(c.beat), c.cones) << c.beat;
        EXPECT_EQ(Tunnel::drawsEndText(c.beat), c.text) << c.beat;
        EXPECT_NEAR(Tunnel::endTextFade(c.beat), c.fade, 1e-6f) << c.beat;
    }
}

TEST(Tunnel, ParameterFileHoldsTheCompositeAndThreeEnvelopesInOrder) {
    Ref<Tunnel> source = offlineTunnel();
    source->composite()->passCounts[0] = 7;
    source->composite()->gammaParams[1] = 0.42f;
    source->partEnvelope = constant(3.0f);
    source->parameters().setEnvelope("voxelSwitch", constant(1.0f));
    source->parameters().setEnvelope("voxelSizeEnvelope", constant(0.07f));
    ASSERT_EQ(source->parameters().itemCount(), 3u);
    const char* const names[] = {"camera", "voxelSwitch", "voxelSizeEnvelope"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(source->parameters().itemName(i), names[i]);
        EXPECT_TRUE(source->parameters().isEnvelope(i));
    }
    std::stringstream file;
    ASSERT_TRUE(source->save(file));
    // The "BLIT" block, then three one-key "ENVL" blocks: no tail.
    EXPECT_EQ(file.str().size(), static_cast<size_t>(BlitEngine::BlockSize + 3 * (20 + 40)));

    Ref<Tunnel> target = offlineTunnel();
    ASSERT_TRUE(target->load(file));
    EXPECT_EQ(target->composite()->passCounts[0], 2);
    EXPECT_FLOAT_EQ(target->composite()->gammaParams[1], 0.42f);
    ASSERT_TRUE(target->partEnvelope && target->voxelSwitch() && target->voxelSizeEnvelope());
    EXPECT_FLOAT_EQ(target->partEnvelope->evaluate(400.0f), 3.0f);
    EXPECT_FLOAT_EQ(target->voxelSwitch()->evaluate(400.0f), 1.0f);
    EXPECT_FLOAT_EQ(target->voxelSizeEnvelope()->evaluate(400.0f), 0.07f);

    // Cut after the second envelope: the third is missing and load fails.
    std::stringstream cut(file.str().substr(0, BlitEngine::BlockSize + 2 * 60));
    EXPECT_FALSE(offlineTunnel()->load(cut));
}

// A scene file written with the toolkit, read back through the loader.
struct Scene {
    LightwaveSceneWriter writer;
    Ref<LightwaveSceneLoader> loader;

    bool load() {
        const std::string path = "hooks.lws";
        if (!writer.write(path)) return false;
        loader = new LightwaveSceneLoader(140.0f);
        return loader->open(path);
    }
};

TEST(TunnelNodeOp, OnlyTheFourthLayerOfRoadOrigIsRedrawnEveryOtherLayerIsVoxelised) {
    Scene s;
    struct Item {
        const char* name;
        int layer;
        bool impostor;
    };
    const Item objects[] = {{"walker.lwo", 1, false},    {"road_orig.lwo", 4, true},
                            {"road_orig.lwo", 3, false}, {"walker.lwo", 4, false},
                            {"road_orig.lwo", 5, false}, {"road_orig.lwo", 4, true},
                            {"Road_orig.lwo", 4, false}};
    for (const Item& o : objects) s.writer.addObjectLayer(o.name, o.layer);
    const int null = s.writer.addNull("walker");
    s.writer.addLight("lamp", LightwaveSceneWriter::Point);
    ASSERT_TRUE(s.load());

    std::vector<Ref<Node>> voxels, impostors;
    TunnelNodeOp op(qm::VoxelSourceHook(&voxels), &impostors);
    std::vector<Ref<Node>> created;
    for (int32_t i = 0; i < static_cast<int32_t>(s.loader->items().size()); ++i) {
        Ref<Node> node = i == null ? Ref<Node>(new Group()) : Ref<Node>(new SubModel(MeshBin(), 0));
        op.process(node, s.loader->items()[static_cast<size_t>(i)]);
        created.push_back(node);
    }
    size_t v = 0, m = 0;
    for (size_t i = 0; i < sizeof(objects) / sizeof(objects[0]); ++i) {
        SCOPED_TRACE(std::string(objects[i].name) + " layer " + std::to_string(objects[i].layer));
        EXPECT_FALSE(created[i]->enabled);
        if (objects[i].impostor) {
            ASSERT_LT(m, impostors.size());
            EXPECT_EQ(impostors[m++].get(), created[i].get());
        } else {
            ASSERT_LT(v, voxels.size());
            EXPECT_EQ(voxels[v++].get(), created[i].get());
        }
    }
    EXPECT_EQ(v, voxels.size());
    EXPECT_EQ(m, impostors.size());
    // Neither the null nor the light is collected or hidden.
    EXPECT_TRUE(created[static_cast<size_t>(null)]->enabled);
    EXPECT_TRUE(created.back()->enabled);
}

class TunnelLightNodeOpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // What the manifest registers under the shadow maps' names: the
        // depth texture and the framebuffer over it (no GL work needed).
        for (int k = 1; k <= 6; ++k) {
            const std::string name = "spotlight_sm_0" + std::to_string(k);
            maps_.push_back(new Texture2D());
            targets_.push_back(new Framebuffer());
            textureRegistry().add(name, maps_.back());
            framebufferRegistry().add(name, targets_.back());
        }
        white_ = new Texture2D();
        textureRegistry().add("white", white_);
        slide_ = new Texture2D();
        textureRegistry().add("slide", slide_);
    }
    void TearDown() override {
        textureRegistry().clear();
        framebufferRegistry().clear();
    }

    std::vector<Ref<Texture2D>> maps_;
    std::vector<Ref<Framebuffer>> targets_;
    Ref<Texture2D> white_, slide_;
};

TEST_F(TunnelLightNodeOpTest, FirstFourProjectorsCastShadowsIntoTheirOwnMapsOtherLightsDimTo075) {
    Scene s;
    // Six projectors with a slide of their own, between them the other kinds
    // (among them a fixed-image projector, which counts as another light).
    const int kinds[] = {5, 1, 5, 5, 2, 5, 6, 5, 0, 5};
    for (int kind : kinds) {
        const int light = s.writer.addLight("light", kind);
        LightwaveItem& l = s.writer.item(light);
        l.intensity = 3.0f;
        if (kind == 5) l.projImage = "slide";
    }
    ASSERT_TRUE(s.load());
    Ref<Group> root(new Group());
    std::vector<Ref<Node>> lights;
    std::vector<Ref<Framebuffer>> framebuffers;
    TunnelLightNodeOp op(&lights, &framebuffers);
    ASSERT_TRUE(s.loader->createLights(root.get(), &op));
    EXPECT_EQ(op.count(), 6);

    ASSERT_EQ(lights.size(), 6u);
    ASSERT_EQ(framebuffers.size(), 4u);
    for (size_t i = 0; i < lights.size(); ++i) {
        SCOPED_TRACE("projector " + std::to_string(i + 1));
        ASSERT_EQ(lights[i]->type(), NodeType::ProjectiveLight);
        const ProjectiveLight& p = static_cast<const ProjectiveLight&>(*lights[i]);
        EXPECT_FLOAT_EQ(p.intensity, 3.0f);
        if (i < 4) {
            EXPECT_TRUE(p.castsShadow);
            EXPECT_EQ(p.texture.get(), white_.get());
            EXPECT_EQ(p.shadowMap.get(), maps_[i].get());
            EXPECT_EQ(framebuffers[i].get(), targets_[i].get());
        } else {
            EXPECT_FALSE(p.castsShadow);
            EXPECT_EQ(p.texture.get(), slide_.get());
            EXPECT_FALSE(p.shadowMap);
        }
    }
    // Every other light, in the tree after the root, at 0.75.
    int others = 0;
    for (Node* n = root->nextSibling(); n; n = n->nextSibling()) {
        const Light& l = static_cast<const Light&>(*n);
        if (l.kind() == Light::Projective && l.castsShadow) continue;
        if (std::find_if(lights.begin(), lights.end(), [&](const Ref<Node>& x) { return x.get() == n; }) !=
            lights.end())
            continue;
        EXPECT_FLOAT_EQ(l.intensity, 0.75f) << "kind " << l.kind();
        ++others;
    }
    EXPECT_EQ(others, 4);
}

TEST(WalkerSubModelImpostor, TakesOverTheSourcesWholeTransformEveryUpdate) {
    Ref<Group> parent(new Group());
    parent->transform.position = Vec3(100.0f, 0.0f, 0.0f);
    parent->transform.updateComponentFlags();
    parent->update(0.0f);
    Ref<SubModel> source(new SubModel(MeshBin(), 0));
    source->transform.position = Vec3(1.0f, 2.0f, 3.0f);
    source->transform.rotation = Vec3(0.3f, -0.2f, 0.1f);
    source->transform.scale = Vec3(1.0f, -1.0f, 1.0f);
    source->transform.pivot = Vec3(0.0f, 0.5f, 0.0f);
    source->transform.updateComponentFlags();
    source->update(0.0f);
    Ref<WalkerSubModelImpostor> impostor(new WalkerSubModelImpostor(source.get()));
    EXPECT_EQ(impostor->type(), NodeType::Drawable);
    EXPECT_TRUE(impostor->isDrawable());
    impostor->preUpdate(0.0f);
    const Transform& a = source->transform;
    const Transform& b = impostor->transform;
    EXPECT_EQ(b.flags, a.flags);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(b.local.m[i], a.local.m[i]) << i;
        EXPECT_EQ(b.world.m[i], a.world.m[i]) << i;
    }
    EXPECT_EQ(b.position.x, 1.0f);
    EXPECT_EQ(b.scale.y, -1.0f);
    EXPECT_EQ(b.pivot.y, 0.5f);
    EXPECT_EQ(b.worldPosition.z, a.worldPosition.z);

    // A moved source is followed on the next update; the impostor's world
    // is then composed under its own parent.
    source->transform.position = Vec3(-4.0f, 0.0f, 0.0f);
    source->update(1.0f);
    parent->addChild(impostor.get());
    impostor->update(1.0f);
    EXPECT_FLOAT_EQ(impostor->transform.local.m[3], source->transform.local.m[3]);
    EXPECT_FLOAT_EQ(impostor->transform.world.m[3], 100.0f + source->transform.local.m[3]);
}

}  // namespace
