// The machinery together through a deferred scene, as the scene-file parts
// use it: a house-shaped mesh, then its voxel version (lit, casting shadows
// under a projective light), dust over it and the light's visible cone.
// Checked by pixels and saved under build/review/voxel for review.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>

#include "VoxelTestSupport.h"
#include "generators/ConeSliceGenerator.h"
#include "generators/Random.h"
#include "loaders/RAWMeshLoader.h"
#include "rend/Sampler.h"
#include "rend/TextureBuffer.h"
#include "scene/AmbientLight.h"
#include "scene/PointLight.h"
#include "scene/ProjectiveLight.h"
#include "shared/DemoPart.h"
#include "shared/DustPass.h"
#include "shared/LightCones.h"
#include "shared/ParticleSystem.h"
#include "shared/VoxelScapeFields.h"

namespace voxeltest {
namespace {

using namespace ember;

// Radians per degree, π / 180.
constexpr float kDegree = 0.017453292f;

// A small house: walls, a pitched roof with gables, a chimney and a porch.
lighttest::MeshData houseMesh() {
    lighttest::MeshData m;
    // The walls span y 0 to 2.8 and x ±2.2, matching the eaves and gable corners below. The
    // chimney rises to 4.5, above the 4.2 ridge, and the porch sits in front at z 2.1.
    m.box(Vec3(0, 1.4f, 0), Vec3(2.2f, 1.4f, 1.6f));
    m.box(Vec3(1.3f, 3.6f, -0.6f), Vec3(0.3f, 0.9f, 0.3f));
    m.box(Vec3(-1.0f, 0.3f, 2.1f), Vec3(0.8f, 0.3f, 0.5f));
    // Roof: two slopes from the eaves (y 2.8, z +-1.9) to the ridge (y 4.2).
    const float eave = 2.8f, ridge = 4.2f, half = 2.5f, depth = 1.9f;
    for (int side = -1; side <= 1; side += 2) {
        const Vec3 a(-half, eave, side * depth), b(half, eave, side * depth), r(0, ridge, 0);
        // c is the middle of the slope, halfway between the eave midpoint (0, 2.8, ±1.9) and the
        // ridge (0, 4.2, 0), which gives (0, 3.5, ±0.95). The two half spans reach 2.5 along x and
        // (0, 0.7, ∓0.95) up the slope.
        const Vec3 c = (a + b) * 0.5f * 0.5f + Vec3(0, ridge, 0) * 0.5f;
        // Flipping the x span with side keeps u × v pointing up and away from the ridge on both
        // slopes. For side = 1 this gives (0, 2.375, 1.75).
        m.quad(c, Vec3(side * half, 0, 0), (r - (a + b) * 0.5f) * 0.5f);
    }
    for (int end = -1; end <= 1; end += 2) {
        const Vec3 n(float(end), 0, 0), t(0, 0, 1);
        const uint32_t base = m.count();
        m.vertex(Vec3(end * 2.2f, eave, -1.6f), n, t, 0, 0);
        m.vertex(Vec3(end * 2.2f, eave, 1.6f), n, t, 1, 0);
        // The gable peak stops at 4.0, 0.2 below the ridge, so it stays under the roof slopes.
        m.vertex(Vec3(end * 2.2f, ridge - 0.2f, 0), n, t, 0.5f, 1);
        // Wound to face outward (+x at the +x end).
        if (end > 0)
            m.indices.insert(m.indices.end(), {base, base + 2, base + 1});
        else
            m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
    }
    return m;
}

class ReviewPart : public qm::DemoPart {
public:
    ReviewPart() : qm::DemoPart("ReviewPart") {}

    // Any missing program, mesh or failed setup returns an empty scene, and initiate then fails
    // with the log.
    Ref<Scene> buildScene() override {
        Ref<Program> voxelProgram = requireProgram("marrow/voxelscape");
        Ref<Mesh> source = requireMesh("test/house");
        // The voxel fields are set up against the house mesh before any node is built.
        if (!voxelProgram || !source || !voxels.setup(voxelProgram.get(), source.get())) return {};
        Ref<Group> root(new Group());
        // Every node here carries mask 2.
        root->mask = 2;
        Ref<Camera> cam(new Camera(45.0f, 0.25f, 100.0f));
        // The view matrix is inverted into the camera's local transform, placing it at eye and
        // looking at the house's middle.
        cam->transform.local = Mat4::lookAt(eye, Vec3(0, 1.7f, 0), Vec3(0, 1, 0)).inverse();
        root->addChild(cam.get());
        activateCamera(cam.get());
        cameras.push_back(cam);

        Ref<Program> dot3 = requireProgram("deferred/geometry_dot3");
        Ref<Program> cubeProgram = requireProgram("marrow/vs_draw");
        Ref<Mesh> house = requireMesh("test/house");
        Ref<Mesh> ground = requireMesh("test/ground");
        Ref<Mesh> cubes = requireMesh("cubes");
        if (!dot3 || !cubeProgram || !house || !ground || !cubes) return {};

        // tints_ is a deque because the uniform keeps a pointer into it. push_back on a deque
        // doesn't move earlier elements, so the ground's tint pointer stays valid after the
        // house's tint is added.
        auto material = [&](Program* program, const Vec4& tint) {
            tints_.push_back(tint);
            MaterialBuilder builder;
            builder.begin(true, true);
            builder.setProgram(program);
            builder.samplerBuilder.addTexture("test/white", "diffuse");
            builder.samplerBuilder.addTexture("test/flat", "bump");
            builder.uniformsBuilder.addVector4f("diffuseTint", &tints_.back().x);
            Ref<Material> m = builder.finish();
            m->mask = 2;
            return m;
        };
        // Each mesh gets its own vertex array for the dot3 program and one SubModel for its first
        // bin. That SubModel is returned so the house's can be listed as a voxel source.
        auto model = [&](Mesh* mesh, Node* parent) {
            Ref<VertexArrayObject> vao = VertexArrayObjectBuilder::buildVertexArrayObject(
                dot3.get(), mesh->vertexBuffer(), mesh->indexBuffer());
            vao->setIndexSize(4);
            Ref<VAOModel> vaoModel(new VAOModel(vao.get()));
            Ref<SubModel> part(new SubModel(mesh->bins()[0], 0));
            vaoModel->mask = part->mask = 2;
            vaoModel->addChild(part.get());
            parent->addChild(vaoModel.get());
            return part;
        };
        Ref<Material> groundMaterial = material(dot3.get(), Vec4(0.42f, 0.4f, 0.38f, 1.0f));
        root->addChild(groundMaterial.get());
        model(ground.get(), groundMaterial.get());
        Ref<Material> houseMaterial = material(dot3.get(), Vec4(0.78f, 0.72f, 0.64f, 1.0f));
        root->addChild(houseMaterial.get());
        // The house's SubModel is what the voxel pass captures, and what show switches off when
        // cubes replace it.
        voxels.voxelSources.push_back(model(house.get(), houseMaterial.get()).get());

        MaterialBuilder builder;
        builder.begin(true, false);
        builder.setProgram(cubeProgram.get());
        // The cube program reads each cube's data from the voxel scape's buffer texture.
        builder.samplerBuilder.addTexture(voxels.voxelScape->texture(), "instanceData");
        builder.samplerBuilder.addTexture("cube-diff", "diffuse");
        builder.samplerBuilder.addTexture("cube-spec", "specular");
        builder.samplerBuilder.addTexture("cube-dot3", "bump");
        Ref<Material> cubeMaterial = builder.finish();
        // Drawn into the shadow map with its own program, so cubes cast shadows.
        cubeMaterial->overrideProgram = cubeProgram;
        cubeMaterial->mask = 2;
        cubeMaterial->addChild(voxels.createCubes(cubes.get(), cubeProgram.get(), 2).get());
        root->addChild(cubeMaterial.get());

        Ref<Light> ambient(new AmbientLight(Vec3(0.35f, 0.7f, 0.8f), 0.08f));
        root->addChild(ambient.get());
        Ref<Light> warm(new PointLight(Vec3(1.0f, 0.62f, 0.25f), 2.5f, 7.0f));
        lighttest::place(*warm, Vec3(3.2f, 1.2f, 3.6f), Vec3(0, 0, 1));
        root->addChild(warm.get());
        projector = new ProjectiveLight(Vec3(0.45f, 0.9f, 1.0f), 7.0f, 24.0f, 36.0f, 18.0f * kDegree,
                                        5.0f * kDegree, 1.0f, textureRegistry().get("pointlight").get());
        // Aimed from (-7, 8.5, 3) at (0.3, 1.6, -0.1), near the house's middle. The test takes its
        // in-beam sample along the same line.
        lighttest::place(*projector, Vec3(-7.0f, 8.5f, 3.0f),
                         Vec3(0.3f, 1.6f, -0.1f) - Vec3(-7.0f, 8.5f, 3.0f));
        projector->castsShadow = true;
        projector->shadowMap = textureRegistry().get("test/shadow");
        root->addChild(projector.get());
        // Only the projector goes into coneLights, so only it gets a visible cone in
        // afterLighting.
        coneLights.push_back(projector.get());

        // Dust in a slab over the house, drifting slowly.
        Ref<qm::ParticleSystem> particles(new qm::ParticleSystem());
        if (!particles->create(900)) return {};
        // A fixed seed gives the same dust every run, so the saved images can be compared.
        qm::Random random(171717);
        for (qm::Particle& p : *particles) {
            const float x = 7.0f * random.next(), y = 2.5f + 2.5f * random.next(), z = 5.0f * random.next();
            const Vec3 d = Vec3(random.next(), random.next(), random.next()).normalized();
            const float values[12] = {x, y, z, d.x, d.y, d.z, 0, 0, 0, 20.0f, 0, 0};
            // Fills the particle's four 3-float fields in order: position, direction d, zeros,
            // then (20, 0, 0). This relies on Particle being 12 packed floats, the 48-byte record
            // checked in the particle test.
            std::memcpy(&p, values, sizeof(values));
        }
        // Must follow the fill, or the GPU would draw the buffer's earlier contents.
        if (!particles->upload()) return {};
        Ref<Program> dustProgram = requireProgram("marrow/dust");
        if (!dustProgram) return {};
        SamplerSetBuilder dustSamplers;
        dustSamplers.setProgram(dustProgram.get());
        dustSamplers.addTexture("normal_depth", "normal_depth");
        dustSamplers.addTexture("pointlight", "particle");
        dustSamplers.addTexture("noise", "noise");
        dust = new qm::DustPass();
        if (!dust->create(particles.get(), dustProgram.get(), dustSamplers.samplerSet().get())) return {};

        qm::ConeSliceGenerator cone;
        cone.slices = 72;
        cone.segments = 8;
        cone.length = 16.0f;
        // The same 18° as the projector's cone angle, so the mesh matches the light's spread. At
        // 72 × 8 the mesh has 576 vertices and 1296 indices.
        cone.angle = 18.0f * kDegree;
        cone.filled = true;
        Ref<Program> coneProgram = requireProgram("marrow/volslice2");
        if (!coneProgram) return {};
        SamplerSetBuilder coneSamplers;
        coneSamplers.setProgram(coneProgram.get());
        coneSamplers.addTexture("diffuse_specular", "diffuse_specular");
        coneSamplers.addTexture("normal_depth", "normal_depth");
        coneSamplers.addTexture("pointlight", "volume");
        coneSamplers.addTexture("circle", "shape");
        coneSamplers.addTexture("test/shadow", "shadowmap");
        cones = new qm::LightCones();
        if (!cones->create(cone, coneProgram.get(), coneSamplers.samplerSet().get(), true)) return {};
        return new Scene(root.get());
    }

    void update(float beat, float dt) override {
        DemoPart::update(beat, dt);
        // Runs after the base update so the voxel pass culls against this frame's camera position
        // and direction.
        voxels.followCamera(*static_cast<Camera*>(camera.get()));
    }

    // As Tunnel orders it: the voxel pass first, so the shadow map sees this
    // frame's cubes.
    void render(Device* device, float beat, float dt) override {
        // With showVoxels false the house mesh is enabled and the cubes disabled. With it true the
        // cubes take the mesh's place.
        voxels.show(showVoxels, device, beat);
        renderProjectiveShadow(device, shadowTarget.get(), projector.get());
        DemoPart::render(device, beat, dt);
    }

    // Runs once lighting is done; dust goes in before the cones.
    void afterLighting(const qm::LitFrame& frame) override {
        if (withDust) dust->render(frame);
        if (withCones) cones->render(frame, coneLights);
    }

    Vec3 eye{9.5f, 5.0f, 12.0f};
    qm::VoxelScapeFields voxels;
    Ref<qm::DustPass> dust;
    Ref<qm::LightCones> cones;
    Ref<ProjectiveLight> projector;
    std::vector<Ref<Node>> coneLights;
    Ref<Framebuffer> shadowTarget;
    // All three switches start off, so the first frame shows the lit mesh alone.
    bool showVoxels = false;
    bool withDust = false;
    bool withCones = false;

private:
    std::deque<Vec4> tints_;
};

class VoxelReview : public VoxelTest {
protected:
    void SetUp() override {
        VoxelTest::SetUp();
        // Stops here if the base setup failed or skipped, so nothing is registered without a
        // context.
        if (HasFatalFailure() || IsSkipped()) return;
        registerLightPrograms();
        registerRealPrograms();
        ASSERT_TRUE(loadVoxelProgram());
        for (const char* name : {"marrow/vs_draw", "marrow/dust", "marrow/volslice2"})
            ASSERT_TRUE(registerDemoProgram(name)) << name << posttest::readLog();
        auto& textures = textureRegistry();
        // Only "circle" gets true as its second argument.
        for (const char* name : {"cube-diff", "cube-spec", "cube-dot3", "circle"}) {
            Ref<Texture> texture =
                loadContentTexture(std::string(name) + ".png", std::string(name) == "circle");
            ASSERT_TRUE(texture) << name;
            textures.add(name, texture);
        }
        // The projector's shadow map and the cones' "shadowmap" sampler both resolve to this
        // fixture texture.
        textures.add("test/shadow", projectiveMap_);
        RAWMeshLoader loader;
        Ref<Mesh> cubes = loader.loadMesh(std::string(EMBER_RUN_DIR) + "/data/models/cubes.rmsh");
        ASSERT_TRUE(cubes) << posttest::readLog();
        meshRegistry().add("cubes", cubes);
        meshRegistry().add("test/house", makeMesh(houseMesh(), "test/house"));
        lighttest::MeshData ground;
        ground.quad(Vec3(0, 0, 0), Vec3(14, 0, 0), Vec3(0, 0, -14));
        meshRegistry().add("test/ground", makeMesh(ground, "test/ground"));
        std::filesystem::create_directories(std::string(EMBER_BINARY_DIR) + "/review/voxel");
    }

    void TearDown() override {
        // Clears the registered meshes so "cubes", "test/house" and "test/ground" don't outlive
        // this test's context.
        meshRegistry().clear();
        VoxelTest::TearDown();
    }

    // Each frame starts from a reset device with dt 0. glFinish makes sure drawing is complete
    // before the image is read.
    void frame(ReviewPart& part, float beat) {
        device_->resetDevice();
        part.update(beat, 0.0f);
        part.render(device_.get(), beat, 0.0f);
        glFinish();
    }

    // Projects p through the part's camera and maps x/w and y/w from -1..1 to pixels. For example,
    // x/w = 0 lands at kWidth / 2. A point off screen fails the expectation but is clamped so a
    // pixel is still read.
    float at(const ReviewPart& part, const std::vector<float>& image, const Vec3& p) {
        const Camera* cam = static_cast<const Camera*>(part.camera.get());
        const Vec4 clip = cam->projection * (cam->view * Vec4(p, 1.0f));
        const int32_t x = int32_t((clip.x / clip.w * 0.5f + 0.5f) * lighttest::kWidth);
        const int32_t y = int32_t((clip.y / clip.w * 0.5f + 0.5f) * lighttest::kHeight);
        EXPECT_TRUE(x >= 0 && y >= 0 && x < lighttest::kWidth && y < lighttest::kHeight);
        return luminanceAt(image, std::clamp(x, 0, lighttest::kWidth - 1),
                           std::clamp(y, 0, lighttest::kHeight - 1));
    }

    static float total(const std::vector<float>& image) {
        double sum = 0.0;
        // Adds R, G and B and skips every fourth float, the alpha. Summing in double keeps the
        // image-wide total from losing small contributions.
        for (size_t i = 0; i < image.size(); i += 4) sum += image[i] + image[i + 1] + image[i + 2];
        return float(sum);
    }
};

TEST_F(VoxelReview, MeshVoxelsDustAndCone) {
    Ref<ReviewPart> part(new ReviewPart());
    Ref<BlitEngine> blit(new BlitEngine());
    ASSERT_TRUE(blit->initiate("qm_gradient", lighttest::kWidth, lighttest::kHeight)) << posttest::readLog();
    part->setComposite(blit.get());
    part->shadowTarget = projectiveTarget_;
    ASSERT_TRUE(part->initiate()) << posttest::readLog();
    // Set after initiate, since the fields are only set up in buildScene.
    part->voxels.setVoxelSize(0.2f);

    const Vec3 wall(2.2f, 1.2f, 0.4f);  // on the lit end wall
    frame(*part, 4.0f);
    const std::vector<float> mesh = lightImage();
    saveLightImage("voxel/mesh");
    saveComposite("voxel/mesh-composite");
    // Without showVoxels the first frame draws only the mesh, so the cubes stay disabled.
    EXPECT_FALSE(part->voxels.cubesModel->enabled);

    part->showVoxels = true;
    frame(*part, 4.0f);
    const std::vector<float> voxels = lightImage();
    saveLightImage("voxel/voxels");
    saveComposite("voxel/voxels-composite");
    EXPECT_GT(part->voxels.voxelScape->count(), 1000);
    EXPECT_TRUE(part->voxels.cubesModel->enabled);
    // The lit end wall must be lit both as mesh and as cubes, which checks that the voxel version
    // keeps its lighting.
    EXPECT_GT(at(*part, mesh, wall), 0.005f);
    EXPECT_GT(at(*part, voxels, wall), 0.005f);

    part->withDust = true;
    frame(*part, 4.0f);
    const std::vector<float> dusty = lightImage();
    // Dust only adds light, so the whole image must get brighter.
    EXPECT_GT(total(dusty), total(voxels));
    part->withCones = true;
    frame(*part, 4.0f);
    const std::vector<float> all = lightImage();
    saveLightImage("voxel/voxels-dust-cone");
    saveComposite("voxel/voxels-dust-cone-composite");
    // In the air along the beam, above the ground and clear of the house.
    const Vec3 air = part->projector->transform.worldPosition +
                     (Vec3(0.3f, 1.6f, -0.1f) - part->projector->transform.worldPosition) * 0.35f;
    // The cone must add at least 0.002 luminance in the air, on top of the dust.
    EXPECT_GT(at(*part, all, air), at(*part, dusty, air) + 0.002f);

    part->showVoxels = false;
    frame(*part, 12.0f);
    saveComposite("voxel/mesh-dust-cone-composite");
    // Saves voxels-10 and voxels-50 to show a finer and a coarser grid than 0.2.
    for (float size : {0.1f, 0.5f}) {
        part->showVoxels = true;
        part->voxels.setVoxelSize(size);
        frame(*part, 12.0f);
        saveComposite("voxel/voxels-" + std::to_string(int(size * 100)) + "-composite");
    }
    // The whole run must not have logged any GL invalid-enum, -value or -operation error.
    EXPECT_EQ(posttest::readLog().find("GL_INVALID"), std::string::npos) << posttest::readLog();
    part->terminate();
}

}  // namespace
}  // namespace voxeltest
