// The screen rectangles the light programs' geometry stage draws: every pixel
// a light can reach lies inside its rectangle, and the rectangle is not much
// more than the screen extent of the light's bound (the ball of a point-like
// light, the cone with its cap of a spot or projective light) clipped at the
// near plane; a cone's polygon within it not much more than the cone's own
// outline. Seen two ways: the rectangle itself, drawn with a fragment stage
// that only marks coverage, against the bound's extent found by sampling it
// densely; and whole lit frames, pixel for pixel the same as with every light
// drawn over the whole screen, with lights placed in front of, across and
// around the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "LightingTestSupport.h"
#include "loaders/ShaderLoader.h"
#include "rend/Registry.h"
#include "scene/AreaLight.h"
#include "scene/CubeLight.h"
#include "scene/LinearLight.h"
#include "scene/PointLight.h"
#include "scene/ProjectiveLight.h"
#include "scene/SpotLight.h"

namespace lighttest {
namespace {

using namespace ember;

constexpr float kDegree = 0.017453292f;
constexpr float kNear = 0.5f;

// A light program whose fragment stage marks every pixel it runs on with 1.
Ref<Program> coverageVariant(const std::string& name) {
    ShaderLoader loader(std::string(EMBER_SOURCE_DIR) + "/data/shaders/");
    const std::string base = std::string(EMBER_SOURCE_DIR) + "/data/shaders/" + name;
    Ref<Program> program(new Program(name));
    Ref<Shader> vertex = loader.load(base + ".vert", ShaderStage::Vertex);
    Ref<Shader> geometry = loader.load(base + ".geom", ShaderStage::Geometry);
    if (!vertex || !geometry) return {};
    Ref<Shader> fragment(new Shader(ShaderStage::Fragment, name));
    fragment->setSource(
        "#version 330 core\n"
        "flat in vec3 lightPosition;\n"
        "out vec4 fragColor;\n"
        "void main() { fragColor = vec4(1.0, 0.0, 0.0, 0.0); }\n");
    program->setShader(ShaderStage::Vertex, vertex.get());
    program->setShader(ShaderStage::Geometry, geometry.get());
    program->setShader(ShaderStage::Fragment, fragment.get());
    if (!program->compile()) return {};
    return program;
}

// One light seen by a camera at the origin looking down -Z (view space is
// world space), nothing else in the scene.
class SingleLight : public DeferredScene {
public:
    explicit SingleLight(Ref<Light> light) : light_(std::move(light)) {}
    Ref<Scene> buildScene() override {
        root_ = new Group();
        Ref<Camera> cam(new Camera(50.0f, kNear, 100.0f));
        root_->addChild(cam.get());
        camera = cam;
        root_->addChild(light_.get());
        return Ref<Scene>(new Scene(root_.get()));
    }

private:
    Ref<Light> light_;
    Ref<Group> root_;
};

// The screen extent (NDC) of a set of view-space points in front of the near
// plane.
struct Extent {
    float lo[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    float hi[2] = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    const Mat4* projection = nullptr;
    std::vector<std::array<double, 2>> points;  // every point added, NDC

    bool empty() const { return lo[0] > hi[0]; }
    void add(const Vec3& p) {
        if (p.z > -kNear) return;
        const Vec4 clip = *projection * Vec4(p, 1.0f);
        std::array<double, 2> at{};
        for (int a = 0; a < 2; ++a) {
            const float ndc = (a == 0 ? clip.x : clip.y) / clip.w;
            lo[a] = std::min(lo[a], ndc);
            hi[a] = std::max(hi[a], ndc);
            at[a] = ndc;
        }
        points.push_back(at);
    }
    // The point where the segment p..q crosses the near plane, if it does.
    void addCrossing(const Vec3& p, const Vec3& q) {
        const float dp = p.z + kNear, dq = q.z + kNear;
        if ((dp < 0.0f) == (dq < 0.0f)) return;
        Vec3 x = p + (q - p) * (dp / (dp - dq));
        x.z = -kNear;
        add(x);
    }
};

// The ball's surface and the circle where the near plane cuts it: the
// boundary of the ball's part in front of the plane, whose extent is the
// extent of that part.
void sampleBall(const Vec3& c, float r, Extent& e) {
    constexpr int kRings = 360, kSegments = 720;
    for (int i = 0; i <= kRings; ++i) {
        const float theta = 3.14159265f * float(i) / kRings;
        for (int j = 0; j < kSegments; ++j) {
            const float phi = 6.2831853f * float(j) / kSegments;
            e.add(c +
                  Vec3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)) *
                      r);
        }
    }
    const float h = c.z + kNear;
    if (std::fabs(h) < r) {
        const float rho = std::sqrt(r * r - h * h);
        for (int j = 0; j < 4 * kSegments; ++j) {
            const float phi = 6.2831853f * float(j) / (4 * kSegments);
            e.add(Vec3(c.x + rho * std::cos(phi), c.y + rho * std::sin(phi), -kNear));
        }
    }
}

// The cone's side, its cap and the near plane's cut through both (on the
// side exactly, on the cap along chords of its meridians, inside the ball).
void sampleCone(const Vec3& apex, const Vec3& axis, float cone, float range, Extent& e) {
    const Vec3 a = axis.normalized();
    const Vec3 u = (std::fabs(a.x) < 0.9f ? a.cross(Vec3(1, 0, 0)) : a.cross(Vec3(0, 1, 0))).normalized();
    const Vec3 v = a.cross(u);
    constexpr int kMeridians = 720, kSteps = 300;
    e.add(apex);
    for (int j = 0; j < kMeridians; ++j) {
        const float phi = 6.2831853f * float(j) / kMeridians;
        const Vec3 around = u * std::cos(phi) + v * std::sin(phi);
        auto direction = [&](float angle) { return a * std::cos(angle) + around * std::sin(angle); };
        const Vec3 side = direction(cone);
        for (int i = 0; i <= kSteps; ++i) e.add(apex + side * (range * float(i) / kSteps));
        e.addCrossing(apex, apex + side * range);
        Vec3 previous = apex + side * range;
        for (int i = 1; i <= kSteps; ++i) {
            const Vec3 p = apex + direction(cone * (1.0f - float(i) / kSteps)) * range;
            e.add(p);
            e.addCrossing(previous, p);
            previous = p;
        }
    }
}

// Area and perimeter (pixels) of the convex hull of points (pixel
// coordinates) cut to the screen.
struct Outline {
    double area = 0.0;
    double perimeter = 0.0;
};

Outline hullOnScreen(std::vector<std::array<double, 2>> points, double width, double height) {
    using Point = std::array<double, 2>;
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    auto cross = [](const Point& o, const Point& a, const Point& b) {
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    };
    std::vector<Point> hull(2 * points.size() + 1);
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0) --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0) --k;
        hull[k++] = points[i];
    }
    hull.resize(k > 0 ? k - 1 : 0);
    // Cut to each screen edge in turn: keep where dot(p, n) <= limit.
    const struct { double nx, ny, limit; } edges[] = {{-1, 0, 0}, {1, 0, width}, {0, -1, 0}, {0, 1, height}};
    for (const auto& e : edges) {
        std::vector<Point> kept;
        for (size_t i = 0; i < hull.size(); ++i) {
            const Point& a = hull[i];
            const Point& b = hull[(i + 1) % hull.size()];
            const double da = a[0] * e.nx + a[1] * e.ny - e.limit, db = b[0] * e.nx + b[1] * e.ny - e.limit;
            if (da <= 0.0) kept.push_back(a);
            if ((da <= 0.0) != (db <= 0.0)) {
                const double t = da / (da - db);
                kept.push_back({a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t});
            }
        }
        hull = kept;
    }
    Outline o;
    for (size_t i = 0; i < hull.size(); ++i) {
        const Point& a = hull[i];
        const Point& b = hull[(i + 1) % hull.size()];
        o.area += 0.5 * (a[0] * b[1] - a[1] * b[0]);
        o.perimeter += std::hypot(b[0] - a[0], b[1] - a[1]);
    }
    o.area = std::fabs(o.area);
    return o;
}

class LightBounds : public LightingTest {
protected:
    void SetUp() override {
        LightingTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        registerLightPrograms();
    }
};

// Covered columns and rows (first, last; first > last when none) of the
// light accumulation.
struct Covered {
    int32_t first[2] = {1 << 30, 1 << 30};
    int32_t last[2] = {-1, -1};
};

TEST_F(LightBounds, RectangleHoldsTheBoundsScreenExtentAndLittleMore) {
    const struct {
        const char* name;
        bool cone;
        Vec3 position;
        Vec3 direction;
        float range;
        float angle;  // degrees, cones only
        // Loosest the rectangle may be beyond the extent: in pixels for balls (a
        // pixel of margin and one of rounding), for cones besides those pixels a
        // fraction of their size (what the polyhedron around them adds).
        float slack;
        bool seen;        // some of it on the screen
        bool fullScreen;  // all of the screen
    } cases[] = {
        {"ball in front", false, {1.5f, -0.8f, -12.0f}, {0, 0, 1}, 3.0f, 0, 2.5f, true, false},
        {"ball across the near plane", false, {3.0f, 0.4f, -1.2f}, {0, 0, 1}, 2.6f, 0, 2.5f, true, false},
        {"ball beside the eye, reaching behind it",
         false,
         {-2.0f, 0.3f, -1.5f},
         {0, 0, 1},
         2.2f,
         0,
         2.5f,
         true,
         false},
        {"eye inside the ball", false, {0.4f, -0.3f, 0.6f}, {0, 0, 1}, 4.0f, 0, 2.5f, true, true},
        {"ball behind the eye", false, {0.0f, 0.0f, 4.0f}, {0, 0, 1}, 3.0f, 0, 0.0f, false, false},
        {"ball behind the eye's side, out of sight",
         false,
         {-2.5f, 1.0f, 1.5f},
         {0, 0, 1},
         2.8f,
         0,
         0.0f,
         false,
         false},
        {"cone seen from behind",
         true,
         {0.5f, -0.5f, -2.0f},
         {0.1f, 0.05f, -1.0f},
         20.0f,
         20.0f,
         0.04f,
         true,
         false},
        {"cone seen from the side",
         true,
         {-7.0f, 1.0f, -12.0f},
         {1.0f, -0.2f, 0.1f},
         12.0f,
         25.0f,
         0.04f,
         true,
         false},
        {"cone with its apex behind the eye",
         true,
         {1.0f, 0.5f, 3.0f},
         {-0.05f, -0.1f, -1.0f},
         15.0f,
         12.0f,
         0.04f,
         true,
         false},
        {"cone shining at the eye",
         true,
         {0.5f, 0.0f, -20.0f},
         {0.0f, 0.0f, 1.0f},
         25.0f,
         15.0f,
         0.04f,
         true,
         true},
        {"wide cone across the near plane",
         true,
         {-1.0f, -0.3f, -3.0f},
         {-0.4f, 0.0f, 1.0f},
         6.0f,
         50.0f,
         0.04f,
         true,
         false},
        {"wider cone filling the view",
         true,
         {-3.0f, -1.0f, -2.0f},
         {0.6f, 0.0f, 1.0f},
         8.0f,
         70.0f,
         0.04f,
         true,
         true},
        {"narrow cone grazing past the eye",
         true,
         {-1.5f, 0.0f, -15.0f},
         {0.05f, 0.02f, 1.0f},
         20.0f,
         3.0f,
         0.04f,
         true,
         false},
    };
    // What the geometry stage draws, before the depth test leaves out the
    // empty pixels (all of them here).
    framebufferRegistry().remove("light_accumulation_depth");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* program = c.cone ? "deferred/spotlight" : "deferred/pointlight";
        Ref<Program> coverage = coverageVariant(program);
        ASSERT_TRUE(coverage) << posttest::readLog();
        programRegistry().remove(program);
        programRegistry().add(program, coverage);

        Ref<Light> light = c.cone ? Ref<Light>(new SpotLight(Vec3(1, 1, 1), 1.0f, c.range, c.angle * kDegree,
                                                             0.2f * c.angle * kDegree))
                                  : Ref<Light>(new PointLight(Vec3(1, 1, 1), 1.0f, c.range));
        place(*light, c.position, c.direction);
        Ref<SingleLight> part(new SingleLight(light));
        ASSERT_TRUE(part->initiate()) << posttest::readLog();
        device_->resetDevice();
        part->update(0.0f, 0.0f);
        part->render(device_.get(), 0.0f, 0.0f);
        glFinish();
        const std::vector<float> image = lightImage();
        const Mat4 projection = static_cast<Camera*>(part->camera.get())->projection;
        part->terminate();

        Covered covered;
        size_t coveredPixels = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                if (image[(static_cast<size_t>(y) * kWidth + x) * 4] < 0.5f) continue;
                ++coveredPixels;
                const int32_t at[2] = {x, y};
                for (int a = 0; a < 2; ++a) {
                    covered.first[a] = std::min(covered.first[a], at[a]);
                    covered.last[a] = std::max(covered.last[a], at[a]);
                }
            }

        Extent extent;
        extent.projection = &projection;
        if (c.cone)
            sampleCone(c.position, c.direction, c.angle * kDegree, c.range, extent);
        else
            sampleBall(c.position, c.range, extent);

        // The extent in pixels, and the pixels whose centres it holds.
        float from[2], to[2];
        int32_t needFirst[2], needLast[2];
        bool seen = !extent.empty();
        for (int a = 0; a < 2 && seen; ++a) {
            const int32_t size = a == 0 ? kWidth : kHeight;
            from[a] = (extent.lo[a] * 0.5f + 0.5f) * size;
            to[a] = (extent.hi[a] * 0.5f + 0.5f) * size;
            needFirst[a] = std::max(0, static_cast<int32_t>(std::ceil(from[a] - 0.5f)));
            needLast[a] = std::min(size - 1, static_cast<int32_t>(std::floor(to[a] - 0.5f)));
            seen = needFirst[a] <= needLast[a];
        }
        ASSERT_EQ(seen, c.seen);
        if (!seen) {
            EXPECT_GT(covered.first[0], covered.last[0]) << "drawn although nothing can be seen";
            continue;
        }
        bool whole = true;
        for (int a = 0; a < 2; ++a) {
            const int32_t size = a == 0 ? kWidth : kHeight;
            SCOPED_TRACE(std::string("axis ") + (a == 0 ? "x" : "y") + ": covered " +
                         std::to_string(covered.first[a]) + " to " + std::to_string(covered.last[a]) +
                         ", extent " + std::to_string(from[a]) + " to " + std::to_string(to[a]));
            EXPECT_LE(covered.first[a], needFirst[a]);
            EXPECT_GE(covered.last[a], needLast[a]);
            const float slack = c.cone ? 2.5f + c.slack * (to[a] - from[a]) : c.slack;
            EXPECT_GE(covered.first[a], needFirst[a] - slack);
            EXPECT_LE(covered.last[a], needLast[a] + slack);
            whole = whole && covered.first[a] == 0 && covered.last[a] == size - 1;
        }
        EXPECT_EQ(whole, c.fullScreen);
        if (c.cone) {
            // The cone's polygon: its outline's area with the pixel of margin
            // around it and what the polygon's 16 sides and the polyhedron
            // add, not the corners of the rectangle around a slanted wedge.
            for (auto& p : extent.points) p = {(p[0] * 0.5 + 0.5) * kWidth, (p[1] * 0.5 + 0.5) * kHeight};
            const Outline outline = hullOnScreen(extent.points, kWidth, kHeight);
            EXPECT_LE(static_cast<double>(coveredPixels),
                      1.15 * outline.area + 2.0 * outline.perimeter + 16.0)
                << "outline " << outline.area << " pixels, perimeter " << outline.perimeter;
        }
    }
}

// Every bounded light kind, each in turn in front of the camera, across its
// near plane, around the eye and (cones) seen from behind, from the side and
// with the apex behind the eye: the light accumulation is the same, pixel for
// pixel, as with every light drawn over the whole screen.
TEST_F(LightBounds, LeaveOutOnlyWhatTheyDoNotLight) {
    Layout layout;
    // Camera space to world space of the test scene's camera.
    const Mat4 fromView = Mat4::lookAt(layout.eye, layout.target, Vec3(0, 1, 0)).inverse();
    auto world = [&](const Vec3& p) { return fromView.transformPoint(p); };
    auto worldDirection = [&](const Vec3& d) {
        return fromView.transformPoint(d) - fromView.transformPoint({});
    };
    Texture* white = textureRegistry().get("test/white").get();

    const struct {
        const char* name;
        Vec3 position;  // view space
        Vec3 direction;
        float range;
    } placements[] = {
        {"in front", {-1.0f, -3.0f, -13.0f}, {0.0f, -1.0f, -0.3f}, 6.0f},
        {"across the near plane", {2.5f, -1.5f, -0.8f}, {0.2f, -0.8f, -1.0f}, 9.0f},
        {"around the eye", {0.2f, 0.3f, 0.1f}, {0.0f, -0.5f, -1.0f}, 18.0f},
        {"from the side", {-9.0f, -1.0f, -12.0f}, {1.0f, -0.6f, 0.1f}, 12.0f},
        {"apex behind the eye", {0.5f, 1.0f, 2.0f}, {0.05f, -0.45f, -1.0f}, 25.0f},
    };
    auto frame = [&](const Vec3& position, const Vec3& direction, float range) {
        Ref<LitTestScene> scene =
            makeScene(WithSpot | WithShadowSpot | WithProjective | WithShadowProjective);
        scene->extraLights.push_back(Ref<Light>(new PointLight(Vec3(0.9f, 0.7f, 0.4f), 2.0f, range)));
        scene->extraLights.push_back(Ref<Light>(new AreaLight(Vec3(0.4f, 0.7f, 0.9f), 2.0f, range)));
        scene->extraLights.push_back(
            Ref<Light>(new CubeLight(Vec3(1, 1, 1), 2.0f, cubeTexture_.get(), range)));
        scene->extraLights.push_back(
            Ref<Light>(new LinearLight(Vec3(0.5f, 0.9f, 0.5f), 2.0f, 3.0f, 0.4f * range)));
        scene->extraLights.push_back(
            Ref<Light>(new SpotLight(Vec3(0.9f, 0.7f, 0.4f), 2.0f, range, 28.0f * kDegree, 6.0f * kDegree)));
        scene->extraLights.push_back(Ref<Light>(new ProjectiveLight(
            Vec3(0.3f, 0.8f, 0.9f), 2.0f, range, 56.0f, 28.0f * kDegree, 6.0f * kDegree, 1.0f, white)));
        for (Ref<Light>& light : scene->extraLights) place(*light, position, direction);
        EXPECT_TRUE(scene->initiate()) << posttest::readLog();
        // The test scene's own cone lights, shadowed and not, take the same place.
        for (Light* light : {scene->plainSpot, scene->shadowSpot, scene->shadowProjective})
            place(*light, position, direction);
        renderFrame(*scene);
        std::vector<float> image = lightImage();
        scene->terminate();
        return image;
    };

    std::vector<std::vector<float>> bounded;
    for (const auto& p : placements)
        bounded.push_back(frame(world(p.position), worldDirection(p.direction), p.range));
    for (const char* name : {"deferred/pointlight", "deferred/arealight", "deferred/cubelight",
                             "deferred/linearlight", "deferred/spotlight", "deferred/spotlight_shadow",
                             "deferred/projectivelight", "deferred/projectivelight_shadow"}) {
        Ref<Program> whole = fullScreenLightProgram(name);
        ASSERT_TRUE(whole) << name << "\n" << posttest::readLog();
        programRegistry().remove(name);
        programRegistry().add(name, whole);
    }
    for (size_t i = 0; i < std::size(placements); ++i) {
        SCOPED_TRACE(placements[i].name);
        const std::vector<float> everywhere = frame(
            world(placements[i].position), worldDirection(placements[i].direction), placements[i].range);
        ASSERT_EQ(bounded[i].size(), everywhere.size());
        size_t differ = 0, litPixels = 0;
        double sumBounded = 0.0, sumEverywhere = 0.0;
        for (size_t k = 0; k < everywhere.size(); k += 4) {
            if (everywhere[k] + everywhere[k + 1] + everywhere[k + 2] > 0.0f) ++litPixels;
            for (size_t c = 0; c < 3; ++c) {
                if (bounded[i][k + c] != everywhere[k + c]) ++differ;
                sumBounded += bounded[i][k + c];
                sumEverywhere += everywhere[k + c];
            }
        }
        EXPECT_EQ(differ, 0u);
        EXPECT_EQ(sumBounded, sumEverywhere);
        // The lights reach thousands of pixels (over 2 % of the frame), so the
        // comparison means something.
        EXPECT_GT(litPixels, everywhere.size() / 4 / 50);
    }
}

}  // namespace
}  // namespace lighttest
