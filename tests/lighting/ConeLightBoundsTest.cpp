// The cone lights' screen bounds: the spot and projective programs (with and
// without shadow) cover only their cone with its cap, not the sphere of their
// whole range. Whatever that leaves out must be unlit anyway, so the
// light accumulation is the same, pixel for pixel, as with every light drawn
// over the whole screen (the same programs with LIGHT_FULLSCREEN defined).
#include <gtest/gtest.h>

#include <cmath>

#include "LightingTestSupport.h"
#include "rend/Registry.h"
#include "scene/ProjectiveLight.h"
#include "scene/SpotLight.h"

namespace lighttest {
namespace {

using namespace ember;

constexpr float kDegree = 0.017453292f;

class ConeLightBounds : public LightingTest {
protected:
    void SetUp() override {
        LightingTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        registerLightPrograms();
    }

    // The test scene with cone lights of several widths and aims, shadowed
    // and not, lit once; the light accumulation.
    std::vector<float> lit() {
        Ref<LitTestScene> scene =
            makeScene(WithSpot | WithShadowSpot | WithProjective | WithShadowProjective);
        const struct {
            float cone, edge, range;
            Vec3 from, to;
        } cones[] = {
            {8.0f, 2.0f, 14.0f, {-4, 7, 2}, {-2, 0, 0}},   // narrow, steep
            {35.0f, 10.0f, 9.0f, {5, 3, 5}, {0, 0, -4}},   // wide, grazing across the floor
            {59.0f, 20.0f, 6.0f, {0, 4, -1}, {0, 0, 0}},   // at the limit of the cone sphere
            {70.0f, 15.0f, 7.0f, {-6, 2, -3}, {0, 1, 0}},  // wider: the range's sphere
        };
        for (const auto& c : cones) {
            Ref<Light> spot(
                new SpotLight(Vec3(0.9f, 0.7f, 0.4f), 2.0f, c.range, c.cone * kDegree, c.edge * kDegree));
            place(*spot, c.from, c.to - c.from);
            scene->extraLights.push_back(spot);
            Ref<Light> projector(new ProjectiveLight(Vec3(0.3f, 0.8f, 0.9f), 2.0f, c.range, c.cone,
                                                     c.cone * kDegree, c.edge * kDegree, 1.0f,
                                                     textureRegistry().get("test/white").get()));
            place(*projector, c.from + Vec3(0.5f, 0, 0), c.to - c.from);
            scene->extraLights.push_back(projector);
        }
        EXPECT_TRUE(scene->initiate()) << posttest::readLog();
        renderFrame(*scene);
        std::vector<float> image = lightImage();
        scene->terminate();
        return image;
    }
};

TEST_F(ConeLightBounds, LeaveOutOnlyWhatTheyDoNotLight) {
    const std::vector<float> bounded = lit();
    for (const char* name : {"deferred/spotlight", "deferred/spotlight_shadow", "deferred/projectivelight",
                             "deferred/projectivelight_shadow"}) {
        Ref<Program> whole = fullScreenLightProgram(name);
        ASSERT_TRUE(whole) << name << "\n" << posttest::readLog();
        programRegistry().remove(name);
        programRegistry().add(name, whole);
    }
    const std::vector<float> everywhere = lit();
    ASSERT_EQ(bounded.size(), everywhere.size());
    size_t differ = 0, litPixels = 0;
    for (size_t i = 0; i < bounded.size(); i += 4) {
        if (everywhere[i] + everywhere[i + 1] + everywhere[i + 2] > 0.0f) ++litPixels;
        for (size_t c = 0; c < 3; ++c)
            if (bounded[i + c] != everywhere[i + c]) ++differ;
    }
    EXPECT_EQ(differ, 0u);
    // The scene is lit over a good part of the frame, so the comparison means something.
    EXPECT_GT(litPixels, bounded.size() / 4 / 5);
}

}  // namespace
}  // namespace lighttest
