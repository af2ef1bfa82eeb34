// Every mesh the toolkit builds, rendered through the deferred renderer with
// a material recipe's textures (mipmapped, repeating, as the manifest loads
// images)
// from four sides under a warm key, a cool rim and a little ambient light.
// The views land in build/review/toolkit/ (NAME-K.png, and NAME.png, the four
// on one sheet) to be looked at: bevels catching the light, no facets, no
// z-fighting, textures without stretching or seams. A part adds its meshes to
// kTurntables (the house's pieces: parts of "house.rmzh", HouseMesh.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "LightingTestSupport.h"
#include "RecipeTextures.h"
#include "loaders/RAWMeshLoader.h"
#include "loaders/gzstream.h"
#include "scene/AmbientLight.h"
#include "scene/DirectionalLight.h"
#include "scene/PointLight.h"

namespace lighttest {
namespace {

using namespace ember;

struct Turntable {
    const char* name;
    const char* meshFile;  // under data/models/
    int first, end;        // the parts shown
    const char* recipe;    // the material (RecipeTextures.h)
};

const Turntable kTurntables[] = {
    {"crate", "showcase.rmzh", 0, 1, "wood"},
    {"plinth", "showcase.rmzh", 1, 2, "concrete"},
    {"column", "showcase.rmzh", 2, 3, "plaster"},
    {"lamp", "showcase.rmzh", 3, 4, "metal"},
    {"rail", "showcase.rmzh", 4, 5, "brushed"},
    {"panel", "showcase.rmzh", 5, 6, "wallpaper"},
    {"cushion", "showcase.rmzh", 6, 7, "cloth"},
    {"bust", "showcase.rmzh", 7, 8, "metal"},
    {"slab", "showcase.rmzh", 8, 9, "asphalt"},
    {"figure", "showcase.rmzh", 9, 19, "cloth"},
    {"cube2", "cubes.rmsh", 0, 1, "cube2"},
    {"cube2w", "cubes.rmsh", 0, 1, "cube2w"},
    // PinHead: the sculpted head, its line overlay on its own, the pin.
    {"head", "head.rmzh", 0, 1, "metal"},
    {"head-lines", "head.rmzh", 1, 3, "metal"},
    {"pin", "pin.rmzh", 0, 1, "metal"},
    {"house-chair", "house.rmzh", 2, 3, "plaster"},
    {"house-armchair", "house.rmzh", 4, 5, "plaster"},
    {"house-sofa", "house.rmzh", 5, 6, "plaster"},
    {"house-floorlamp", "house.rmzh", 8, 9, "plaster"},
    {"house-fireplace", "house.rmzh", 10, 13, "plaster"},
    {"house-stairs", "house.rmzh", 13, 14, "plaster"},
    {"house-door", "house.rmzh", 17, 18, "plaster"},
    {"house-bookshelf", "house.rmzh", 18, 19, "wood"},
    {"house-clock", "house.rmzh", 20, 22, "wood"},
    {"house-wallpanel", "house.rmzh", 29, 30, "wallpaper"},
    {"house-window", "house.rmzh", 31, 32, "wood"},
    {"house-arch", "house.rmzh", 32, 33, "plaster"},
    {"house-crate", "house.rmzh", 33, 34, "wood"},
};

const std::string kData = std::string(EMBER_RUN_DIR) + "/data/";

class TurntableScene : public DeferredScene {
public:
    TurntableScene(Mesh* mesh, int first, int end, const std::string& diffuse, const std::string& bump,
                   Vec3 lo, Vec3 hi)
        : mesh_(mesh), first_(first), end_(end), diffuse_(diffuse), bump_(bump), lo_(lo), hi_(hi) {}

    Ref<Scene> buildScene() override {
        root_ = new Group();
        camera_ = new Camera(30.0f, 0.05f, 100.0f);
        root_->addChild(camera_.get());
        camera = camera_;
        cameras.push_back(camera_);

        Ref<VAOModel> model;
        Ref<Material> material = dot3Material(*mesh_, diffuse_, bump_, model);
        for (int k = first_; k < end_; ++k)
            model->addChild(new SubModel(mesh_->bins()[static_cast<size_t>(k)], 0));
        root_->addChild(material.get());

        const Vec3 centre = (lo_ + hi_) * 0.5f;
        const float size = (hi_ - lo_).length();
        Ref<Light> key(new DirectionalLight(Vec3(1.0f, 0.82f, 0.62f), 1.2f));
        place(*key, centre + Vec3(-1, 1.2f, 1.4f) * size, Vec3(1, -1.2f, -1.4f));
        root_->addChild(key.get());
        Ref<Light> rim(new PointLight(Vec3(0.25f, 0.84f, 0.9f), 0.9f, size * 2.2f));
        place(*rim, centre + Vec3(0.8f, 0.6f, -1.2f) * size, Vec3(0, 0, 1));
        root_->addChild(rim.get());
        Ref<Light> fill(new AmbientLight(Vec3(0.55f, 0.6f, 0.7f), 0.12f));
        root_->addChild(fill.get());
        return Ref<Scene>(new Scene(root_.get()));
    }

    // Looks at the object from heading angle (radians) at a distance that frames it.
    void aim(float angle) {
        const Vec3 centre = (lo_ + hi_) * 0.5f;
        const float radius = 0.5f * (hi_ - lo_).length();
        const float distance = radius / std::tan(0.5f * 30.0f * 0.017453292f) * 1.1f;
        const Vec3 eye = centre + Vec3(std::sin(angle), 0.45f, std::cos(angle)).normalized() * distance;
        camera_->transform.local = Mat4::lookAt(eye, centre, Vec3(0, 1, 0)).inverse();
    }

private:
    Ref<Mesh> mesh_;
    int first_, end_;
    std::string diffuse_, bump_;
    Vec3 lo_, hi_;
    Ref<Group> root_;
    Ref<Camera> camera_;
};

class Turntables : public LightingTest {
protected:
    void SetUp() override {
        LightingTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        registerLightPrograms(false);
    }
};

TEST_F(Turntables, EveryToolkitMeshFromFourSides) {
    const std::string review = std::string(EMBER_BINARY_DIR) + "/review/toolkit";
    std::filesystem::create_directories(review);
    for (const Turntable& t : kTurntables) {
        SCOPED_TRACE(t.name);
        const std::string path = kData + "models/" + t.meshFile;
        // Bounds of the parts shown, from the file's own data.
        RawMeshData data;
        {
            gzifstream in(path.c_str());
            ASSERT_TRUE(RAWMeshLoader::readMeshData(in, data)) << path;
        }
        ASSERT_LE(t.end, static_cast<int>(data.bins.size()));
        Vec3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (int k = t.first; k < t.end; ++k)
            for (uint32_t v = data.bins[static_cast<size_t>(k)].minIndex;
                 v <= data.bins[static_cast<size_t>(k)].maxIndex; ++v) {
                float p[3];
                std::memcpy(p, &data.vertices[size_t(v) * size_t(data.stride)], sizeof p);
                lo = Vec3(std::min(lo.x, p[0]), std::min(lo.y, p[1]), std::min(lo.z, p[2]));
                hi = Vec3(std::max(hi.x, p[0]), std::max(hi.y, p[1]), std::max(hi.z, p[2]));
            }
        RAWMeshLoader loader;
        Ref<Mesh> mesh = loader.loadMesh(path);
        ASSERT_TRUE(mesh) << posttest::readLog();
        ASSERT_TRUE(kittest::registerRecipeTextures(t.recipe)) << t.recipe;
        Ref<TurntableScene> scene(new TurntableScene(mesh.get(), t.first, t.end,
                                                     std::string(t.recipe) + "-diff",
                                                     std::string(t.recipe) + "-dot3", lo, hi));
        ASSERT_TRUE(scene->initiate()) << posttest::readLog();
        std::string views;
        for (int k = 0; k < 4; ++k) {
            scene->aim(0.6f + k * 1.5707964f);
            device_->resetDevice();
            scene->update(0.0f, 0.0f);
            scene->render(device_.get(), 0.0f, 0.0f);
            glFinish();
            // The object shows (thin ones too) and is lit.
            const std::vector<float> image = lightImage();
            size_t lit = 0;
            for (size_t i = 0; i < image.size(); i += 4) {
                ASSERT_TRUE(std::isfinite(image[i]) && std::isfinite(image[i + 1]) &&
                            std::isfinite(image[i + 2]));
                if (image[i] + image[i + 1] + image[i + 2] > 0.02f) ++lit;
            }
            EXPECT_GT(lit, image.size() / 4 / 100) << "view " << k;
            const std::string name = std::string("toolkit/") + t.name + "-" + std::to_string(k);
            saveLightImage(name);
            views += " " + review + "/" + t.name + "-" + std::to_string(k) + ".png";
        }
        // One sheet of the four views (ImageMagick, as the review sheets are made).
        const std::string sheet = "montage" + views +
                                  " -tile 2x2 -geometry 640x360+2+2 -background '#07090d' " + review + "/" +
                                  t.name + ".png > /dev/null 2>&1";
        if (std::system(sheet.c_str()) != 0)
            std::fprintf(stderr, "no contact sheet for %s (montage)\n", t.name);
        scene->terminate();
        EXPECT_EQ(posttest::readLog().find("GL_INVALID"), std::string::npos) << posttest::readLog();
    }
}

}  // namespace
}  // namespace lighttest
