// The voxel pass on the real driver: what it captures from known meshes, that
// it leaves no holes at the sizes the parts use, the capacity, the shared
// buffer's life, and what the cube model draws afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <tuple>

#include "VoxelTestSupport.h"
#include "rend/DeviceError.h"
#include "rend/Query.h"
#include "rend/TextureBuffer.h"
#include "scene/Camera.h"
#include "shared/VoxelScapeFields.h"

namespace voxeltest {
namespace {

using namespace ember;
using qm::VoxelScape;
using qm::VoxelScapeFields;

class VoxelScapeTest : public VoxelTest {
protected:
    void SetUp() override {
        VoxelTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        voxelProgram_ = loadVoxelProgram();
        ASSERT_TRUE(voxelProgram_) << posttest::readLog();
        cubeProgram_ = registerDemoProgram("marrow/vs_draw");
        ASSERT_TRUE(cubeProgram_) << posttest::readLog();
        lighttest::MeshData cube;
        cube.box(Vec3(0, 0, 0), Vec3(0.5f, 0.5f, 0.5f));
        cubes_ = makeMesh(cube, "cubes");
    }

    void TearDown() override {
        fields_ = VoxelScapeFields();
        VoxelTest::TearDown();
    }

    // Voxelises data (drawn repeat times, each with world) at grid size and
    // offset; returns the points read back.
    std::vector<Point> capture(const lighttest::MeshData& data, float size, const Vec3& center,
                               const Mat4& world = Mat4(), int repeat = 1) {
        Ref<Mesh> mesh = makeMesh(data, "source");
        EXPECT_TRUE(fields_.setup(voxelProgram_.get(), mesh.get()));
        cubeModel_ = fields_.createCubes(cubes_.get(), cubeProgram_.get(), 0);
        EXPECT_TRUE(cubeModel_);
        Ref<SubModel> source(new SubModel(mesh->bins()[0], 0));
        source->transform.world = world;
        for (int i = 0; i < repeat; ++i) fields_.voxelSources.push_back(source.get());
        fields_.vsSize = size;
        fields_.vsCenter = center;
        device_->resetDevice();
        fields_.voxelize(device_.get(), 0.0f);
        return readPoints(fields_.voxelScape->count());
    }

    // A triangle in the plane y = height (world), corners given as (x, z).
    static lighttest::MeshData triangle(float height, float x0, float z0, float x1, float z1, float x2,
                                        float z2) {
        lighttest::MeshData m;
        const Vec3 n(0, 1, 0), t(1, 0, 0);
        m.vertex(Vec3(x0, height, z0), n, t, 0, 0);
        m.vertex(Vec3(x1, height, z1), n, t, 1, 0);
        m.vertex(Vec3(x2, height, z2), n, t, 0, 1);
        m.indices = {0, 1, 2};
        return m;
    }

    Ref<Program> voxelProgram_;
    Ref<Program> cubeProgram_;
    Ref<Mesh> cubes_;
    Ref<VAOModel> cubeModel_;
    VoxelScapeFields fields_;
};

// Cells of the grid (index = floor(p / size + center)) in world units of
// size 0.25: a right triangle from cell centre (0.5, 0.5) with legs of 3.8
// cells covers the cells whose squares it meets: rows of 5, 4, 3, 2, 1.
TEST_F(VoxelScapeTest, KnownMeshesCaptureTheExpectedPoints) {
    const float s = 0.25f;
    const float h = 0.5f * s;  // the middle of cell row 0
    auto cell = [s](float c) { return c * s; };
    lighttest::MeshData single =
        triangle(h, cell(0.5f), cell(0.5f), cell(4.3f), cell(0.5f), cell(0.5f), cell(4.3f));
    lighttest::MeshData quad = single;
    {
        const uint32_t base = quad.count();
        const Vec3 n(0, 1, 0), t(1, 0, 0);
        quad.vertex(Vec3(cell(4.3f), h, cell(4.3f)), n, t, 1, 1);
        quad.indices.insert(quad.indices.end(), {1, base, 2});
    }
    const struct {
        const char* name;
        lighttest::MeshData* mesh;
        Vec3 camPos, camDir;
        Mat4 world;
        int repeat;
        int32_t expected;
    } cases[] = {
        {"one triangle", &single, Vec3(), Vec3(), Mat4(), 1, 15},
        // The second triangle meets 19 cells; the 9 along the shared
        // diagonal, which both meet, are written once.
        {"a square of two triangles", &quad, Vec3(), Vec3(), Mat4(), 1, 25},
        {"the square drawn three times in one pass", &quad, Vec3(), Vec3(), Mat4(), 3, 25},
        // Cells more than 512 cells from the camera's are not claimed, so
        // the diagonal's are written by both triangles again.
        {"a square far from the camera", &quad, Vec3(cell(600.0f), 0, 0), Vec3(), Mat4(), 1, 34},
        // Column x = 0 (centres 0.5 cells) lies more than half a cube
        // diagonal behind a camera at x = 2 cells looking along +x.
        {"half behind the camera", &single, Vec3(cell(2.0f), 0, 0), Vec3(1, 0, 0), Mat4(), 1, 10},
        {"wholly behind the camera", &single, Vec3(cell(10.0f), 0, 0), Vec3(1, 0, 0), Mat4(), 1, 0},
        {"moved by its world matrix", &single, Vec3(), Vec3(), Mat4::translation(cell(10), 0, cell(-3)), 1,
         15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fields_ = VoxelScapeFields();
        fields_.camPos = c.camPos;
        fields_.camDir = c.camDir;
        const std::vector<Point> points = capture(*c.mesh, s, Vec3(0, 0, 0), c.world, c.repeat);
        ASSERT_EQ(fields_.voxelScape->count(), c.expected);
        // The table starts empty for every pass: a second pass writes the same cells.
        fields_.voxelize(device_.get(), 0.0f);
        EXPECT_EQ(fields_.voxelScape->count(), c.expected) << "second pass";
        EXPECT_EQ(fields_.cubesModel->instances, c.expected);
        EXPECT_EQ(fields_.cubesModel->enabled, c.expected > 0);
        std::set<std::tuple<int, int, int>> cells;
        for (const Point& p : points) {
            EXPECT_FLOAT_EQ(p.edge, s);
            // Centres sit in the middle of their cells, in row y = 0.
            const float ix = (p.x - c.world(0, 3)) / s - 0.5f, iy = p.y / s - 0.5f,
                        iz = (p.z - c.world(2, 3)) / s - 0.5f;
            EXPECT_NEAR(ix, std::round(ix), 1e-3f);
            EXPECT_NEAR(iy, 0.0f, 1e-3f);
            EXPECT_NEAR(iz, std::round(iz), 1e-3f);
            if (c.mesh == &single) {
                EXPECT_LE(std::lround(ix) + std::lround(iz), 4) << "outside the triangle's cells";
            }
            cells.insert({int(std::lround(ix)), 0, int(std::lround(iz))});
        }
        // Only cells beyond the claimed reach repeat.
        EXPECT_EQ(cells.size(), c.expected == 34 ? 25u : size_t(c.expected));
    }
}

// Random points on every triangle must each lie inside some captured cube;
// every cube must lie within one cube diagonal of the surface. A sphere and a
// large tilted square (whose triangles are too big for the finest grid, so
// part of it is rebuilt from wider cubes) at the sizes the parts use.
TEST_F(VoxelScapeTest, SurfacesAreCoveredWithoutHoles) {
    const Vec3 center(1.3f, 2.1f, -0.7f);
    lighttest::MeshData sphere;
    sphere.sphere(center, 3.0f, 24, 48);
    lighttest::MeshData slab;
    {
        const float a = 0.52f;  // about 30 degrees about x, then turned about y
        const Vec3 u = Vec3(std::cos(0.4f), 0, std::sin(0.4f)) * 12.0f;
        const Vec3 v = Vec3(-std::sin(0.4f) * std::cos(a), std::sin(a), std::cos(0.4f) * std::cos(a)) * 12.0f;
        slab.quad(Vec3(0.2f, 1.0f, 0.3f), u, v);
    }
    const struct {
        const char* name;
        lighttest::MeshData* mesh;
        float size;
        bool coarse;  // expects some wider cubes
    } cases[] = {
        {"sphere 0.1", &sphere, 0.1f, false},     {"sphere 0.25", &sphere, 0.25f, false},
        {"sphere 1.0", &sphere, 1.0f, false},     {"tilted square 0.1", &slab, 0.1f, true},
        {"tilted square 0.5", &slab, 0.5f, true}, {"tilted square 1.0", &slab, 1.0f, false},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fields_ = VoxelScapeFields();
        fields_.setVoxelSize(c.size);
        const std::vector<Point> points = capture(*c.mesh, c.size, fields_.vsCenter);
        ASSERT_GT(points.size(), 0u);
        ASSERT_LT(points.size(), size_t(VoxelScape::Capacity));
        // Cubes by (edge, cell index on their own grid).
        std::set<std::tuple<int, int, int, int>> cubes;
        bool wider = false;
        for (const Point& p : points) {
            const float m = p.edge / c.size;
            ASSERT_NEAR(m, std::round(m), 1e-3f);
            wider = wider || m > 1.5f;
            auto index = [&](float w, float offset) {
                return int(std::floor((w / c.size + offset) / std::round(m)));
            };
            cubes.insert({int(std::round(m)), index(p.x, fields_.vsCenter.x), index(p.y, fields_.vsCenter.y),
                          index(p.z, fields_.vsCenter.z)});
        }
        EXPECT_EQ(wider, c.coarse);
        // Every fine cell once (wider cubes are not claimed).
        size_t fine = 0;
        for (const auto& cube : cubes) fine += std::get<0>(cube) == 1 ? 1 : 0;
        size_t finePoints = 0;
        for (const Point& p : points) finePoints += p.edge < 1.5f * c.size ? 1 : 0;
        EXPECT_EQ(fine, finePoints) << "a fine cell written twice";
        int missing = 0;
        const auto& v = c.mesh->vertices;
        auto corner = [&v](uint32_t i) { return Vec3(v[i * 12], v[i * 12 + 1], v[i * 12 + 2]); };
        for (size_t t = 0; t + 2 < c.mesh->indices.size(); t += 3) {
            const Vec3 a = corner(c.mesh->indices[t]), b = corner(c.mesh->indices[t + 1]),
                       d = corner(c.mesh->indices[t + 2]);
            for (int k = 0; k < 40; ++k) {
                float r1 = unit(random), r2 = unit(random);
                if (r1 + r2 > 1.0f) r1 = 1.0f - r1, r2 = 1.0f - r2;
                const Vec3 p = a + (b - a) * r1 + (d - a) * r2;
                bool inside = false;
                for (int m = 1; m <= 64 && !inside; m *= 2) {
                    auto index = [&](float w, float offset) {
                        return int(std::floor((w / c.size + offset) / m));
                    };
                    inside = cubes.count({m, index(p.x, fields_.vsCenter.x), index(p.y, fields_.vsCenter.y),
                                          index(p.z, fields_.vsCenter.z)}) > 0;
                }
                missing += inside ? 0 : 1;
            }
        }
        EXPECT_EQ(missing, 0) << "surface points outside every cube";
        if (c.mesh == &sphere) {
            for (const Point& p : points) {
                const float r = (Vec3(p.x, p.y, p.z) - center).length();
                // Within a cube's half diagonal of the mesh, which lies up to
                // 0.03 inside the true sphere between its vertices.
                EXPECT_LE(std::fabs(r - 3.0f), 0.8661f * p.edge + 0.03f);
            }
        }
    }
}

TEST_F(VoxelScapeTest, TheCountNeverExceedsTheCapacity) {
    // One square of 26 x 26 cells writes 676 points; 3,300 of them a cell
    // apart would write 2.2 million, more than the claim table holds.
    const float s = 0.25f;
    lighttest::MeshData squares;
    for (int k = 0; k < 3300; ++k)
        squares.quad(Vec3(13.0f * s, (0.5f + float(k)) * s, 13.0f * s), Vec3(12.9f * s, 0, 0),
                     Vec3(0, 0, -12.9f * s));
    capture(squares, s, Vec3(0, 0, 0));
    EXPECT_EQ(fields_.voxelScape->count(), VoxelScape::Capacity);
    EXPECT_EQ(fields_.cubesModel->instances, VoxelScape::Capacity);
    EXPECT_EQ(posttest::readLog().find("GL_INVALID"), std::string::npos) << posttest::readLog();
}

TEST_F(VoxelScapeTest, EmptySourcesDisableTheCubesWithoutAnyGLCall) {
    lighttest::MeshData single = triangle(0.1f, 0, 0, 1, 0, 0, 1);
    capture(single, 0.25f, Vec3(0, 0, 0));
    ASSERT_TRUE(fields_.cubesModel->enabled);
    fields_.voxelSources.clear();
    const uint64_t before = glCheckCount();
    fields_.voxelize(device_.get(), 1.0f);
    EXPECT_EQ(glCheckCount(), before);
    EXPECT_FALSE(fields_.cubesModel->enabled);
    EXPECT_EQ(fields_.cubesModel->instances, 0);
    // The mesh branch of the switch does no GPU work either.
    fields_.voxelSources.push_back(new SubModel(MeshBin(), 0));
    fields_.show(false, device_.get(), 1.0f);
    EXPECT_EQ(glCheckCount(), before);
    EXPECT_TRUE(fields_.voxelSources[0]->enabled);
    EXPECT_FALSE(fields_.cubesModel->enabled);
}

// After a pass the cube subtree draws: one plain draw of one cube for a single
// point, nothing for none (a plain draw would place a cube from stale buffer
// contents), one instanced draw for many.
TEST_F(VoxelScapeTest, CubesDrawnAfterPassesOfNoneOneAndMany) {
    const float s = 0.25f;
    const struct {
        const char* name;
        lighttest::MeshData mesh;
        int32_t points;
    } cases[] = {
        {"none", triangle(0.1f, 50, 50, 50.05f, 50, 50, 50.05f), 0},
        {"one", triangle(0.1f, 0.05f, 0.05f, 0.15f, 0.05f, 0.05f, 0.15f), 1},
        {"fifteen", triangle(0.5f * s, 0.5f * s, 0.5f * s, 4.3f * s, 0.5f * s, 0.5f * s, 4.3f * s), 15},
    };
    const size_t cubeTriangles = cubes_->indexCount() / 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fields_ = VoxelScapeFields();
        // Looking away from the far triangle: it writes nothing.
        fields_.camPos = Vec3(0, 0, 0);
        fields_.camDir = c.points == 0 ? Vec3(-1, 0, 0) : Vec3(0, 0, 0);
        capture(c.mesh, s, Vec3(0, 0, 0));
        ASSERT_EQ(fields_.voxelScape->count(), c.points);
        EXPECT_EQ(fields_.cubesModel->instances, c.points);

        Ref<Group> root(new Group());
        root->addChild(cubeModel_.get());
        Ref<Scene> scene(new Scene(root.get()));
        Ref<StateSet> states(new StateSet(device_.get()));
        states->reset();
        Ref<SamplerSet> samplers(new SamplerSet());
        samplers->add(fields_.voxelScape->texture(), cubeProgram_->findSampler("instanceData")->unit);
        states->pushProgram(cubeProgram_.get());
        device_->setSamplerSet(samplers.get());
        device_->setFramebuffer(gbuffer_.get());
        GLuint query = 0;
        glGenQueries(1, &query);
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        scene->render(Mat4::lookAt(Vec3(0, 3, 3), Vec3(0, 0, 0), Vec3(0, 1, 0)), states.get(), 0);
        glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint primitives = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
        glDeleteQueries(1, &query);
        EXPECT_EQ(primitives, size_t(c.points) * cubeTriangles);
        states->popProgram();
        root = nullptr;
    }
}

TEST_F(VoxelScapeTest, TheLastScapeReleasesTheSharedBuffer) {
    ASSERT_EQ(VoxelScape::sharedBuffer(), nullptr);
    Ref<VoxelScape> first(new VoxelScape()), second(new VoxelScape());
    ASSERT_TRUE(first->initiate());
    ASSERT_TRUE(second->initiate());
    VertexBuffer* shared = VoxelScape::sharedBuffer();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(first->buffer(), shared);
    EXPECT_EQ(second->buffer(), shared);
    EXPECT_EQ(first->bufferSize(), VoxelScape::BufferBytes);
    EXPECT_EQ(first->count(), 0);
    const GLuint name = shared->glName();
    GLint bytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(bytes, VoxelScape::BufferBytes);
    EXPECT_EQ(first->texture()->buffer(), shared);

    first = nullptr;
    EXPECT_EQ(VoxelScape::sharedBuffer(), shared);
    EXPECT_TRUE(glIsBuffer(name));
    second->reset();
    EXPECT_EQ(second->bufferSize(), 0);
    EXPECT_EQ(second->buffer(), nullptr);
    EXPECT_EQ(second->query(), nullptr);
    EXPECT_EQ(VoxelScape::sharedBuffer(), nullptr);
    EXPECT_FALSE(glIsBuffer(name));

    ASSERT_TRUE(second->initiate());
    ASSERT_NE(VoxelScape::sharedBuffer(), nullptr);
    EXPECT_EQ(second->buffer(), VoxelScape::sharedBuffer());
    EXPECT_TRUE(glIsBuffer(second->buffer()->glName()));
    second = nullptr;
    EXPECT_EQ(VoxelScape::sharedBuffer(), nullptr);
}

TEST_F(VoxelScapeTest, TheCameraAndSizeHelpers) {
    Ref<Camera> camera(new Camera(45.0f, 0.25f, 512.0f));
    camera->transform.local = Mat4::lookAt(Vec3(3, 4, 5), Vec3(3, 4, -5), Vec3(0, 1, 0)).inverse();
    camera->postUpdate(0.0f);
    fields_.followCamera(*camera);
    EXPECT_NEAR(fields_.camPos.x, 3.0f, 1e-4f);
    EXPECT_NEAR(fields_.camPos.y, 4.0f, 1e-4f);
    EXPECT_NEAR(fields_.camPos.z, 5.0f, 1e-4f);
    EXPECT_NEAR(fields_.camDir.z, -1.0f, 1e-5f);
    fields_.setVoxelSize(0.25f);
    EXPECT_EQ(fields_.vsSize, 0.25f);
    EXPECT_EQ(fields_.vsCenter.x, 2.0f);
    for (float bad : {0.0f, -1.0f, std::nanf("")}) {
        fields_.setVoxelSize(bad);
        EXPECT_EQ(fields_.vsSize, 0.25f);
        EXPECT_EQ(fields_.vsCenter.y, 2.0f);
    }
}

}  // namespace
}  // namespace voxeltest
