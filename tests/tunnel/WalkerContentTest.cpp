// The generated walkers: that they walk (a planted foot stays where it was
// put while the body passes over it, every foot lands on a beat) and how they
// look: a turntable of each walker in mid-stride, as the part poses them,
// rendered into build/review/tunnel/ (walker-a-K.png, walker-b-K.png and the
// sheet walker-turntable.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LightingTestSupport.h"
#include "LightwaveSceneLoader.h"
#include "loaders/Mesh.h"
#include "loaders/PNGLoader.h"
#include "loaders/RAWMeshLoader.h"
#include "loaders/gzstream.h"
#include "rend/Registry.h"
#include "rend/Texture2D.h"
#include "scene/AmbientLight.h"
#include "scene/DirectionalLight.h"
#include "scene/Group.h"
#include "scene/PointLight.h"

namespace {

using namespace ember;

const std::string kData = std::string(EMBER_RUN_DIR) + "/data/";
// Items of the scene: walker A's null and pieces, walker B's, the mirror layer.
constexpr int kWalkerA = 0, kWalkerB = 8, kMirrorItem = 16;
constexpr int kShinL = 3, kShinR = 6;  // piece indices after the null
// The ankle of the toolkit's figure, in the pieces' own (rest) frame.
const Vec3 kAnkleL(0.095f, 0.08f, -0.01f), kAnkleR(-0.095f, 0.08f, -0.01f);

// Notes every node in item order (the loader calls the hook as it creates
// them) and hides the road's mirror layer, which is not part of a walker.
class Record : public LightwaveSceneLoader::NodeOp {
public:
    void process(Ref<Node> node, const SceneItem& item) override {
        if (item.name == "road_orig.lwo") node->enabled = false;
        nodes.push_back(node.get());
    }
    std::vector<Node*> nodes;
};

// The walkers' nodes as the part builds them, on a mesh of the real bins.
struct Walkers {
    Ref<LightwaveSceneLoader> loader;
    Ref<Group> root;
    std::vector<Node*> nodes;

    bool build(const Mesh* mesh) {
        loader = new LightwaveSceneLoader(140.0f);
        if (!loader->open(kData + "scenes/tunnel.lwz")) return false;
        root = new Group();
        Record record;
        if (!loader->createObjects(root.get(), mesh, 0, 17, 2, &record)) return false;
        nodes = record.nodes;
        return nodes.size() == 17;
    }
    void update(float beat) {
        Ref<Scene> s(new Scene(root.get()));
        s->update(beat);
        s->setRoot(nullptr);
    }
};

bool readBins(RawMeshData& data) {
    gzifstream in((kData + "models/walker.rmzh").c_str());
    return in && RAWMeshLoader::readMeshData(in, data);
}

TEST(WalkerContent, APlantedFootStaysOnTheRoadWhileTheBodyPassesOverIt) {
    RawMeshData data;
    ASSERT_TRUE(readBins(data)) << "run the content tool (ninja content)";
    Ref<Mesh> mesh(new Mesh(nullptr, nullptr, data.bins));
    Walkers w;
    ASSERT_TRUE(w.build(mesh.get()));
    struct Foot {
        int item;
        Vec3 ankle;
        float strike;  // a heel strike beat of this foot
    };
    // Walker A's left foot lands on 356, its right on 357; B walks on the
    // other foot.
    const Foot feet[] = {{kWalkerA + 1 + kShinL, kAnkleL, 356.0f},
                         {kWalkerA + 1 + kShinR, kAnkleR, 357.0f},
                         {kWalkerB + 1 + kShinL, kAnkleL, 357.0f},
                         {kWalkerB + 1 + kShinR, kAnkleR, 356.0f}};
    for (const Foot& f : feet) {
        for (float stride : {0.0f, 40.0f, 100.0f}) {
            SCOPED_TRACE("item " + std::to_string(f.item) + " stride from " +
                         std::to_string(f.strike + stride));
            Node* shin = w.nodes[static_cast<size_t>(f.item)];
            Node* body = w.nodes[static_cast<size_t>(f.item < kWalkerB ? kWalkerA : kWalkerB)];
            float lo = 1e9f, hi = -1e9f, bodyFrom = 0.0f, bodyTo = 0.0f, lowest = 1e9f;
            // The stance: from the heel strike to the other foot's.
            for (int k = 0; k <= 8; ++k) {
                const float beat = f.strike + stride + k / 8.0f;
                w.update(beat);
                const Vec3 a = shin->transform.world.transformPoint(f.ankle);
                lo = std::min(lo, a.x), hi = std::max(hi, a.x);
                lowest = std::min(lowest, a.y);
                if (k == 0) bodyFrom = body->transform.worldPosition.x;
                if (k == 8) bodyTo = body->transform.worldPosition.x;
            }
            EXPECT_GT(bodyTo - bodyFrom, 0.6f);
            EXPECT_LT(hi - lo, 0.08f) << "the planted foot slides";
            EXPECT_NEAR(lowest, 0.08f, 0.03f) << "the foot is not on the road";
        }
    }
}

class WalkerTurntable : public lighttest::LightingTest {
protected:
    void SetUp() override {
        LightingTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        registerLightPrograms(false);
    }
};

class TurntableScene : public DeferredScene {
public:
    TurntableScene(Mesh* mesh, Texture* diffuse) : mesh_(mesh), diffuse_(diffuse) {}

    Ref<Scene> buildScene() override {
        Ref<Group> root(new Group());
        camera_ = new Camera(30.0f, 0.05f, 100.0f);
        root->addChild(camera_.get());
        camera = camera_;
        cameras.push_back(camera_);
        Program* dot3 = programRegistry().get("deferred/geometry_dot3").get();
        Ref<VertexArrayObject> vao = VertexArrayObjectBuilder::buildVertexArrayObject(
            dot3, mesh_->vertexBuffer(), mesh_->indexBuffer());
        vao->setIndexSize(mesh_->indexBuffer()->indexSize());
        MaterialBuilder builder;
        builder.begin(true, false);
        builder.setProgram(dot3);
        builder.samplerBuilder.addTexture(diffuse_.get(), "diffuse");
        builder.samplerBuilder.addTexture("test/flat", "bump");
        Ref<Material> material = builder.finish();
        Ref<VAOModel> model(new VAOModel(vao.get()));
        material->addChild(model.get());
        root->addChild(material.get());
        if (!walkers.build(mesh_.get())) return {};
        model->addChild(walkers.root.get());

        Ref<Light> key(new DirectionalLight(Vec3(1.0f, 0.8f, 0.6f), 1.3f));
        lighttest::place(*key, Vec3(0, 0, 0), Vec3(0.6f, -0.7f, -0.5f));
        root->addChild(key.get());
        rim_ = new PointLight(Vec3(0.25f, 0.84f, 0.9f), 2.5f, 8.0f);
        root->addChild(rim_.get());
        root->addChild(new AmbientLight(Vec3(0.5f, 0.55f, 0.65f), 0.25f));
        return Ref<Scene>(new Scene(root.get()));
    }

    // Looks at walker w's middle from heading angle (radians).
    void aim(int w, float angle, float beat) {
        walkers.update(beat);
        const Vec3 centre =
            walkers.nodes[static_cast<size_t>(w == 0 ? kWalkerA : kWalkerB)]->transform.worldPosition +
            Vec3(0.0f, 0.95f, 0.0f);
        const Vec3 eye = centre + Vec3(std::sin(angle), 0.25f, std::cos(angle)).normalized() * 4.2f;
        camera_->transform.local = Mat4::lookAt(eye, centre, Vec3(0, 1, 0)).inverse();
        rim_->transform.position = centre + Vec3(-std::sin(angle) * 2.5f, 1.2f, -std::cos(angle) * 2.5f);
        rim_->transform.updateComponentFlags();
    }

    Walkers walkers;

private:
    Ref<Mesh> mesh_;
    Ref<Texture> diffuse_;
    Ref<Camera> camera_;
    Ref<Light> rim_;
};

TEST_F(WalkerTurntable, BothWalkersInMidStrideFromFourSides) {
    const std::string review = std::string(EMBER_BINARY_DIR) + "/review/tunnel";
    std::filesystem::create_directories(review);
    RAWMeshLoader meshes;
    Ref<Mesh> mesh = meshes.loadMesh(kData + "models/walker.rmzh");
    ASSERT_TRUE(mesh) << posttest::readLog();
    PNGLoader png;
    Ref<Texture> diffuse = png.loadTexture(kData + "textures/walker-diff.png");
    ASSERT_TRUE(diffuse);
    diffuse->bind();
    TextureState state = diffuse->textureState();
    state.magFilter = TextureFilter::Linear;
    state.minFilter = TextureFilter::LinearMipmapLinear;
    state.wrapS = state.wrapT = TextureWrap::Repeat;
    diffuse->setTextureState(state);
    diffuse->unbind();
    static_cast<Texture2D*>(diffuse.get())->generateMipMaps();

    Ref<TurntableScene> scene(new TurntableScene(mesh.get(), diffuse.get()));
    ASSERT_TRUE(scene->initiate()) << posttest::readLog();
    std::string views;
    for (int w = 0; w < 2; ++w)
        for (int k = 0; k < 4; ++k) {
            // Half way through a step: one leg forward, one back.
            const float beat = 357.5f + 2.0f * k;
            scene->aim(w, 0.7f + k * 1.5707964f, beat);
            device_->resetDevice();
            scene->update(beat, 0.0f);
            scene->render(device_.get(), beat, 0.0f);
            glFinish();
            // The two figures are lit and stand whole inside the frame.
            const std::vector<float> image = lightImage();
            size_t lit = 0, border = 0;
            const int32_t margin = lighttest::kWidth / 20;
            for (int32_t y = 0; y < lighttest::kHeight; ++y)
                for (int32_t x = 0; x < lighttest::kWidth; ++x) {
                    const float* p = &image[(size_t(y) * lighttest::kWidth + x) * 4];
                    if (p[0] + p[1] + p[2] <= 0.02f) continue;
                    ++lit;
                    if (x < margin || x >= lighttest::kWidth - margin) ++border;
                }
            EXPECT_GT(lit, size_t(lighttest::kWidth) * lighttest::kHeight / 25) << w << " view " << k;
            EXPECT_EQ(border, 0u) << w << " view " << k;
            const std::string name =
                std::string("tunnel/walker-") + (w == 0 ? "a" : "b") + "-" + std::to_string(k);
            saveLightImage(name);
            views += " " + std::string(EMBER_BINARY_DIR) + "/review/" + name + ".png";
        }
    const std::string sheet = "montage" + views + " -tile 4x2 -geometry 480x270+2+2 -background '#07090d' " +
                              review + "/walker-turntable.png > /dev/null 2>&1";
    if (std::system(sheet.c_str()) != 0) std::fprintf(stderr, "no contact sheet (montage)\n");
    scene->terminate();
    EXPECT_EQ(posttest::readLog().find("GL_INVALID"), std::string::npos) << posttest::readLog();
}

}  // namespace
