// The toolkit's showcase scene through the engine's loader and the deferred
// renderer, the way a part builds its scene: cameras, every light type, the
// stage with its objects (one range of mesh "showcase"), the walking figure.
// Frames at a few beats land in build/review/toolkit/showcase-*.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "LightingTestSupport.h"
#include "LightwaveSceneLoader.h"
#include "RecipeTextures.h"
#include "loaders/RAWMeshLoader.h"
#include "scene/AmbientLight.h"

namespace lighttest {
namespace {

using namespace ember;

const std::string kData = std::string(EMBER_RUN_DIR) + "/data/";

// Collects the object nodes by item name as the loader builds them.
struct Collect : LightwaveSceneLoader::NodeOp {
    std::map<std::string, std::vector<Ref<Node>>> byName;
    void process(Ref<Node> node, const SceneItem& item) override { byName[item.name].push_back(node); }
};

class ShowcaseScene : public DeferredScene {
public:
    explicit ShowcaseScene(Mesh* mesh) : mesh_(mesh) {}

    Ref<Scene> buildScene() override {
        LightwaveSceneLoader loader(140.0f);
        loader.fixedProjImage = textureRegistry().get("projlight");
        if (!loader.open(kData + "scenes/showcase.lwz")) return {};
        root_ = new Group();
        root_->mask = -1;
        loader.createCameras(root_.get(), cameras, 45.0f, 0.25f, 512.0f);
        if (cameras.empty()) return {};
        camera = cameras[0];
        root_->insertSibling(new AmbientLight(Vec3(1, 1, 1), 0.12f), false);
        loader.createLights(root_.get());
        Ref<VAOModel> model;
        Ref<Material> material = dot3Material(*mesh_, "plaster-diff", "plaster-dot3", model);
        root_->insertChild(material.get());
        const int32_t first = loader.findItem("stage");
        if (first < 0 || !loader.createObjects(model.get(), mesh_.get(), first,
                                               static_cast<int32_t>(loader.items().size()), 0, &collected))
            return {};
        return Ref<Scene>(new Scene(root_.get()));
    }

    Collect collected;

private:
    Ref<Mesh> mesh_;
    Ref<Group> root_;
};

class Showcase : public LightingTest {
protected:
    void SetUp() override {
        LightingTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        registerLightPrograms(true);
        ASSERT_TRUE(kittest::registerRecipeTextures("plaster"));
        PNGLoader png;
        Ref<Texture> slide = png.loadTexture(kData + "textures/projlight.png");
        ASSERT_TRUE(slide);
        textureRegistry().add("projlight", slide);
    }
};

TEST_F(Showcase, SceneFileBuildsAndPlaysThroughTheDeferredRenderer) {
    RAWMeshLoader meshes;
    Ref<Mesh> mesh = meshes.loadMesh(kData + "models/showcase.rmzh");
    ASSERT_TRUE(mesh);
    Ref<ShowcaseScene> scene(new ShowcaseScene(mesh.get()));
    ASSERT_TRUE(scene->initiate()) << posttest::readLog();
    ASSERT_EQ(scene->cameras.size(), 2u);
    // Distant, point, spot, linear, projective and fixed projective, plus the ambient light.
    EXPECT_EQ(scene->lights().size(), 7u);

    const std::string review = std::string(EMBER_BINARY_DIR) + "/review/toolkit";
    std::filesystem::create_directories(review);
    ASSERT_EQ(scene->collected.byName["showcase.lwo"].size(), 19u);
    Node* crate = scene->collected.byName["showcase.lwo"][0].get();
    // The figure's first thigh: layers 10 onwards are the limbs in Figures order.
    Node* thigh = scene->collected.byName["showcase.lwo"][9 + 4].get();
    const struct {
        float beat;
        int camera;
        bool crateShown;
    } frames[] = {
        {290.0f, 0, false}, {293.0f, 0, true}, {297.5f, 0, true}, {306.0f, 1, true}, {314.0f, 0, true}};
    std::string views;
    Mat4 previousThigh;
    for (size_t i = 0; i < sizeof frames / sizeof frames[0]; ++i) {
        const auto& f = frames[i];
        scene->camera = scene->cameras[static_cast<size_t>(f.camera)];
        device_->resetDevice();
        scene->update(f.beat, 0.0f);
        scene->render(device_.get(), f.beat, 0.0f);
        glFinish();
        EXPECT_EQ(crate->enabled, f.crateShown) << f.beat;
        // The walk swings the thigh about its hip from frame to frame.
        if (i > 0) {
            EXPECT_NE(std::memcmp(previousThigh.m, thigh->transform.world.m, sizeof previousThigh.m), 0);
        }
        previousThigh = thigh->transform.world;
        const std::vector<float> image = lightImage();
        size_t lit = 0;
        for (size_t p = 0; p < image.size(); p += 4)
            if (image[p] + image[p + 1] + image[p + 2] > 0.02f) ++lit;
        EXPECT_GT(lit, image.size() / 4 / 20) << "beat " << f.beat;
        const std::string name = "showcase-" + std::to_string(i);
        saveLightImage("toolkit/" + name);
        views += " " + review + "/" + name + ".png";
    }
    const std::string sheet = "montage" + views + " -tile 3x2 -geometry 640x360+2+2 -background '#07090d' " +
                              review + "/showcase.png > /dev/null 2>&1";
    if (std::system(sheet.c_str()) != 0) std::fprintf(stderr, "no contact sheet (montage)\n");
    EXPECT_EQ(posttest::readLog().find("GL_INVALID"), std::string::npos) << posttest::readLog();
    scene->terminate();
}

}  // namespace
}  // namespace lighttest
