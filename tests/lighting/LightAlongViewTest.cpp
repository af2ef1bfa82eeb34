// A light between the eye and the surface it lights, exactly on the line of
// sight: the half vector then equals the view vector, and rounding can carry
// their dot product a hair past 1. The shading must stay finite there (a NaN
// in the lit image turns into a black block once the glow spreads it).
#include <gtest/gtest.h>

#include <cmath>

#include "LightingTestSupport.h"
#include "scene/Camera.h"
#include "scene/PointLight.h"

namespace lighttest {
namespace {

using namespace ember;

class LightAlongView : public LightingTest {
protected:
    void SetUp() override {
        LightingTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        registerLightPrograms();
    }
};

TEST_F(LightAlongView, ShadingStaysFiniteWhereTheLightCoversThePixel) {
    // The camera of the test scene, to find the ray through each pixel centre.
    Ref<LitTestScene> probe = makeScene(WithAmbient);
    ASSERT_TRUE(probe->initiate()) << posttest::readLog();
    renderFrame(*probe);
    const Camera* cam = static_cast<const Camera*>(probe->camera.get());
    const Mat4 unproject = (cam->projection * cam->view).inverse();
    const Vec3 eye = probe->layout.eye;
    probe->terminate();

    // One small point light on the ray through every 40th pixel centre, a
    // third of the way from the floor back toward the eye.
    Ref<LitTestScene> scene = makeScene(0);
    int32_t placed = 0;
    for (int32_t py = 20; py < kHeight / 2; py += 40)
        for (int32_t px = 20; px < kWidth; px += 40) {
            const float nx = (float(px) + 0.5f) / float(kWidth) * 2.0f - 1.0f;
            const float ny = (float(py) + 0.5f) / float(kHeight) * 2.0f - 1.0f;
            const Vec4 far = unproject * Vec4(nx, ny, 1.0f, 1.0f);
            const Vec3 through = Vec3(far.x, far.y, far.z) * (1.0f / far.w);
            const Vec3 dir = (through - eye).normalized();
            if (dir.y >= -1e-3f) continue;
            const Vec3 floor = eye + dir * (-eye.y / dir.y);
            const float distance = (floor - eye).length();
            Ref<Light> light(new PointLight(Vec3(1.0f, 0.8f, 0.6f), 2.0f, distance * 0.5f));
            light->transform.position = floor - dir * (distance / 3.0f);
            light->transform.updateComponentFlags();
            scene->extraLights.push_back(light);
            ++placed;
        }
    ASSERT_GT(placed, 100);
    ASSERT_TRUE(scene->initiate()) << posttest::readLog();
    renderFrame(*scene);
    const std::vector<float> image = lightImage();
    size_t broken = 0, lit = 0;
    for (size_t i = 0; i < image.size(); i += 4) {
        if (!std::isfinite(image[i]) || !std::isfinite(image[i + 1]) || !std::isfinite(image[i + 2]))
            ++broken;
        else if (image[i] + image[i + 1] + image[i + 2] > 0.0f)
            ++lit;
    }
    EXPECT_EQ(broken, 0u);
    EXPECT_GT(lit, image.size() / 4 / 4);
    scene->terminate();
}

}  // namespace
}  // namespace lighttest
