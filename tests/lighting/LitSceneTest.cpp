// The test scene lit by each light kind alone and by all together, checked
// by pixels of the light accumulation and saved for review.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "LightingTestSupport.h"
#include "post/BlitEngine.h"
#include "scene/AmbientLight.h"
#include "scene/Camera.h"
#include "scene/PointLight.h"
#include "scene/SpotLight.h"

namespace lighttest {
namespace {

using namespace ember;

class LitScene : public LightingTest {
protected:
    void SetUp() override {
        LightingTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        registerLightPrograms();
        registerRealPrograms();
    }

    // Luminance of the light accumulation where world point p shows.
    float at(const LitTestScene& scene, const std::vector<float>& image, const Vec3& p) {
        int32_t x = 0, y = 0;
        EXPECT_TRUE(project(scene, p, x, y)) << p.x << " " << p.y << " " << p.z;
        return luminanceAt(image, x, y);
    }
};

TEST_F(LitScene, EachKindLightsWhereItReachesAndNothingBeyond) {
    const Layout l;
    // A floor point each light reaches, one it must not reach (beyond its
    // range or outside its cone).
    const struct {
        const char* name;
        uint32_t bits;
        Vec3 lit;
        Vec3 dark;
    } cases[] = {
        {"directional", WithDirectional, Vec3(6, 0, 4), Vec3(6, 0, 4)},
        {"point", WithPoint, Vec3(l.pointPosition.x, 0, l.pointPosition.z),
         Vec3(l.pointPosition.x - l.pointRange - 0.5f, 0, l.pointPosition.z)},
        {"spot", WithSpot, l.spotTarget, Vec3(l.spotTarget.x + 5.0f, 0, l.spotTarget.z + 3.0f)},
        {"area", WithArea, Vec3(l.areaPosition.x, 0, l.areaPosition.z),
         Vec3(l.areaPosition.x + l.areaRange + 0.5f, 0, l.areaPosition.z)},
        {"linear", WithLinear, Vec3(l.linearStart.x + 1.0f, 0, l.linearStart.z),
         Vec3(l.linearStart.x + 1.0f, 0, l.linearStart.z + l.linearReach + 0.5f)},
        {"cube", WithCube, Vec3(l.cubePosition.x, 0, l.cubePosition.z),
         Vec3(l.cubePosition.x + l.cubeRange + 0.5f, 0, l.cubePosition.z)},
        {"ambient", WithAmbient, Vec3(6, 0, 4), Vec3(6, 0, 4)},
        {"projective", WithProjective, l.projectiveTarget, Vec3(l.projectiveTarget.x - 6.0f, 0, 5.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<LitTestScene> scene = makeScene(c.bits, true);
        ASSERT_TRUE(scene->initiate()) << posttest::readLog();
        renderFrame(*scene);
        const std::vector<float> image = lightImage();
        EXPECT_GT(at(*scene, image, c.lit), 0.01f);
        if (c.bits != WithDirectional && c.bits != WithAmbient) {
            EXPECT_EQ(at(*scene, image, c.dark), 0.0f);
        }
        // The sky (top rows, beyond the floor) is never lit.
        EXPECT_EQ(luminanceAt(image, kWidth / 2, kHeight - 2), 0.0f);
        saveLightImage(std::string("deferred-") + c.name);
        saveComposite(std::string("deferred-") + c.name + "-composite");
        scene->terminate();
    }
}

TEST_F(LitScene, TheDepthTestLeavesEveryKindsLightAsItWas) {
    // Each light draws at the depth of its farthest reach and the test leaves
    // out what lies beyond: a depth a little too near would cut the light
    // off where it still reaches the floor, or leave the nearer casters dark.
    const struct {
        const char* name;
        uint32_t bits;
    } cases[] = {{"directional", WithDirectional},
                 {"point", WithPoint},
                 {"spot", WithSpot},
                 {"area", WithArea},
                 {"linear", WithLinear},
                 {"cube", WithCube},
                 {"ambient", WithAmbient},
                 {"projective", WithProjective}};
    Ref<Framebuffer> depthTarget = framebufferRegistry().get("light_accumulation_depth");
    ASSERT_TRUE(depthTarget);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> images[2];
        for (int tested = 0; tested < 2; ++tested) {
            if (tested)
                framebufferRegistry().add("light_accumulation_depth", depthTarget);
            else
                framebufferRegistry().remove("light_accumulation_depth");
            Ref<LitTestScene> scene = makeScene(c.bits, true);
            ASSERT_TRUE(scene->initiate()) << posttest::readLog();
            renderFrame(*scene);
            images[tested] = lightImage();
            scene->terminate();
        }
        ASSERT_EQ(images[0].size(), images[1].size());
        size_t lit = 0, differ = 0;
        for (size_t i = 0; i < images[0].size(); ++i) {
            lit += images[0][i] > 0.0f;
            differ += images[0][i] != images[1][i];
        }
        EXPECT_GT(lit, images[0].size() / 50);
        EXPECT_EQ(differ, 0u);
    }
}

TEST_F(LitScene, AmbientShadesByTheNormalBetweenItsSkyAndItsGround) {
    // The floor faces up, and the camera looks down on it: in view space its
    // normal leans up, toward the ambient light's sky.
    const Vec3 floorPoint(6, 0, 4);
    struct Case {
        const char* name;
        Vec3 sky;
        Vec3 ground;
        bool groundSet;
    };
    const Case cases[] = {{"equal", Vec3(1, 1, 1), Vec3(), false},
                          {"sky", Vec3(1, 1, 1), Vec3(0, 0, 0), true},
                          {"ground", Vec3(0, 0, 0), Vec3(1, 1, 1), true}};
    float lit[3] = {};
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Ref<LitTestScene> scene = makeScene(0);
        Ref<AmbientLight> light(new AmbientLight(c.sky, 0.5f));
        if (c.groundSet) light->groundColor = c.ground;
        scene->extraLights.push_back(light.get());
        ASSERT_TRUE(scene->initiate()) << posttest::readLog();
        renderFrame(*scene);
        lit[i] = at(*scene, lightImage(), floorPoint);
        scene->terminate();
    }
    // A light whose ground is its colour lights as the sum of its two halves.
    EXPECT_GT(lit[0], 0.01f);
    EXPECT_NEAR(lit[1] + lit[2], lit[0], 1e-3f + 1e-3f * lit[0]);
    EXPECT_GT(lit[1], lit[2]);
}

TEST_F(LitScene, ShadowCastersDarkenTheFloorBehindThem) {
    const Layout l;
    const struct {
        const char* name;
        uint32_t bits;
        Vec3 light;
        Vec3 occluder;
    } cases[] = {
        {"spot_shadow", WithShadowSpot, l.shadowSpotPosition, l.cubeCenter},
        {"projective_shadow", WithShadowProjective, l.shadowProjectivePosition, l.sphereCenter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<LitTestScene> scene = makeScene(c.bits, true);
        ASSERT_TRUE(scene->initiate()) << posttest::readLog();
        renderFrame(*scene);
        const std::vector<float> image = lightImage();
        // The floor point straight behind the occluder, seen from the light.
        const Vec3 ray = c.occluder - c.light;
        const float t = -c.light.y / ray.y;
        const Vec3 behind = c.light + ray * t;
        // Beside the shadow, clear of the occluder but inside the cone and the
        // shadow frustum: 15 degrees off the axis.
        const Vec3 side = ray.cross(Vec3(0, 1, 0)).normalized();
        const Vec3 tilted = (ray.normalized() + side * std::tan(15.0f * 0.017453292f)).normalized();
        const Vec3 beside = c.light + tilted * (-c.light.y / tilted.y);
        EXPECT_LT(at(*scene, image, behind), 0.002f) << "shadowed floor";
        EXPECT_GT(at(*scene, image, beside), 0.05f) << "lit floor beside the shadow";
        saveLightImage(std::string("deferred-") + c.name);
        scene->terminate();
    }
}

TEST_F(LitScene, NoLightLeaksThroughTheFloor) {
    Ref<LitTestScene> scene = makeScene(0, false);
    Ref<Light> below(new PointLight(Vec3(1, 1, 1), 20.0f, 4.0f));
    // Under open floor, out of reach of the meshes standing on it.
    place(*below, Vec3(6, -0.5f, 6), Vec3(0, 0, 1));
    scene->extraLights.push_back(below);
    ASSERT_TRUE(scene->initiate()) << posttest::readLog();
    renderFrame(*scene);
    const std::vector<float> image = lightImage();
    float brightest = 0.0f;
    for (size_t i = 0; i < image.size(); i += 4)
        brightest = std::max({brightest, image[i], image[i + 1], image[i + 2]});
    EXPECT_EQ(brightest, 0.0f);
    scene->terminate();
}

TEST_F(LitScene, DisabledShadowedSpotIsSkippedWhileADisabledPlainSpotIsDrawn) {
    const Layout l;
    for (bool shadowed : {false, true}) {
        SCOPED_TRACE(shadowed ? "shadowed" : "plain");
        Ref<LitTestScene> scene = makeScene(shadowed ? WithShadowSpot : WithSpot, false);
        ASSERT_TRUE(scene->initiate()) << posttest::readLog();
        Light* light = shadowed ? scene->shadowSpot : scene->plainSpot;
        light->enabled = false;
        renderFrame(*scene);
        const Vec3 target = shadowed ? Vec3(l.cubeCenter.x + 1.6f, 0, l.cubeCenter.z) : l.spotTarget;
        if (shadowed)
            EXPECT_EQ(at(*scene, lightImage(), target), 0.0f);
        else
            EXPECT_GT(at(*scene, lightImage(), target), 0.01f);
        scene->terminate();
    }
}

TEST_F(LitScene, SkippedFramesLeaveWhatDrawnFramesLeave) {
    // A capture that starts late lets frames go by undrawn: the next frame
    // must find the motion blur's previous view and the composite's grain
    // where drawn frames would have left them.
    Ref<LitTestScene> drawn = makeScene(WithAmbient);
    Ref<LitTestScene> skipped = makeScene(WithAmbient);
    Ref<BlitEngine> drawnBlit(new BlitEngine()), skippedBlit(new BlitEngine());
    ASSERT_TRUE(drawnBlit->initiate("qm_gradient", kWidth, kHeight));
    ASSERT_TRUE(skippedBlit->initiate("qm_gradient", kWidth, kHeight));
    drawn->setBlit(drawnBlit.get());
    skipped->setBlit(skippedBlit.get());
    ASSERT_TRUE(drawn->initiate()) << posttest::readLog();
    ASSERT_TRUE(skipped->initiate()) << posttest::readLog();
    EXPECT_FALSE(skipped->carriesState());
    for (float beat : {1.0f, 2.0f, 3.0f}) renderFrame(*drawn, beat);
    skipped->skipFrames(device_.get(), 3, 3.0f, 0.0f);
    const Camera* camera = static_cast<const Camera*>(skipped->camera.get());
    EXPECT_EQ(0, std::memcmp(skipped->previousView.m, camera->view.m, sizeof(camera->view.m)));
    EXPECT_EQ(0, std::memcmp(skipped->previousView.m, drawn->previousView.m, sizeof(camera->view.m)));
    EXPECT_NE(0, std::memcmp(skipped->previousView.m, Mat4().m, sizeof(camera->view.m)));
    EXPECT_EQ(skippedBlit->noiseSeed, drawnBlit->noiseSeed);
    EXPECT_NE(skippedBlit->noiseSeed, BlitEngine::NoiseSeed);
    drawn->terminate();
    skipped->terminate();
}

TEST_F(LitScene, AllLightsTogetherThroughTheComposite) {
    Ref<LitTestScene> scene = makeScene(WithAll, true);
    scene->lightParticles = true;
    ASSERT_TRUE(scene->initiate()) << posttest::readLog();
    EXPECT_EQ(scene->lights().size(), 10u);
    renderFrame(*scene, 1.0f);
    const std::vector<float> image = lightImage();
    const Layout l;
    EXPECT_GT(at(*scene, image, l.spotTarget), 0.01f);
    saveLightImage("deferred-all");
    saveComposite("deferred-all-composite");
    EXPECT_EQ(posttest::readLog().find("GL_INVALID"), std::string::npos) << posttest::readLog();
    scene->terminate();
}

}  // namespace
}  // namespace lighttest
