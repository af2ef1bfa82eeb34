// The House part set up from files on a real context, as the demo sets it up:
// the generated scene and parameter file, the generated "house" and "cubes"
// meshes, the real programs. The furniture starts hidden and collected, the
// music's switch shows it or its cubes, a scene without mesh objects gives
// the voxel branch nothing to draw, and a missing or damaged file fails the
// set-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "VoxelTestSupport.h"
#include "loaders/RAWMeshLoader.h"
#include "parts/House.h"
#include "post/BlitEngine.h"
#include "rend/Registry.h"
#include "scene/Camera.h"
#include "scene/Envelope.h"
#include "scene/SubModel.h"
#include "shared/VoxelScape.h"

namespace housetest {
namespace {

using namespace ember;

const std::string kRunData = std::string(EMBER_RUN_DIR) + "/data/";

class HousePart : public voxeltest::VoxelTest {
protected:
    void SetUp() override {
        VoxelTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        registerLightPrograms(false);
        registerRealPrograms();
        ASSERT_TRUE(loadVoxelProgram()) << posttest::readLog();
        for (const char* name : {"marrow/vs_draw", "marrow/dust"})
            ASSERT_TRUE(registerDemoProgram(name)) << name << posttest::readLog();
        framebufferRegistry().add("backbuffer", window_);
        for (const char* name :
             {"housewall-diff", "housewall-spec", "furniture-diff", "furniture-spec", "furniture-dot3",
              "cube2-diff", "cube2-spec", "cube2-dot3", "default-dot3", "saltogpepper"}) {
            Ref<Texture> texture = loadContentTexture(std::string(name) + ".png", false);
            ASSERT_TRUE(texture) << name;
            textureRegistry().add(name, texture);
        }
        RAWMeshLoader loader;
        for (const char* name : {"house.rmzh", "cubes.rmsh"}) {
            Ref<Mesh> mesh = loader.loadMesh(kRunData + "models/" + name);
            ASSERT_TRUE(mesh) << name << " (run the content tool first)\n" << posttest::readLog();
            meshRegistry().add(std::string(name).substr(0, std::string(name).find('.')), mesh);
        }
        // The part reads "data/..." from the working directory.
        std::filesystem::remove_all("data");
        std::filesystem::create_directories("data/scenes");
        copy("scenes/house.lwz");
        copy("house.dat");
    }

    void TearDown() override {
        meshRegistry().clear();
        VoxelTest::TearDown();
    }

    static void copy(const std::string& file) {
        std::filesystem::copy_file(kRunData + file, "data/" + file,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    void frame(qm::House& house, float beat) {
        device_->resetDevice();
        house.update(beat, 0.0f);
        house.render(device_.get(), beat, 0.0f);
        glFinish();
    }
};

TEST_F(HousePart, FurnitureStartsHiddenAndFollowsTheSwitch) {
    Ref<qm::House> house(new qm::House());
    ASSERT_TRUE(house->initiate()) << posttest::readLog();
    const std::vector<Ref<Node>>& sources = house->voxels().voxelSources;
    // Items 1 to 48 of the scene are the house's object layers.
    ASSERT_EQ(sources.size(), size_t(qm::House::EndItem - qm::House::FirstItem));
    for (const Ref<Node>& node : sources) {
        EXPECT_TRUE(node->isDrawable());
        EXPECT_FALSE(node->enabled);
    }
    EXPECT_EQ(house->cameras.size(), 5u);
    EXPECT_GE(house->lights().size(), 2u);
    ASSERT_TRUE(house->voxels().cubesModel);

    struct Beat {
        float beat;
        bool cubes;
    };
    // Solid on the crash at 288, cubes from the crash at 304, solid again
    // after the bar, cubes on the first half of a beat of the fill.
    const Beat beats[] = {
        {288.0f, false}, {305.0f, true}, {309.0f, false}, {353.25f, true}, {353.75f, false}};
    for (const Beat& b : beats) {
        SCOPED_TRACE(b.beat);
        frame(*house, b.beat);
        EXPECT_EQ(house->voxelSwitch()->evaluate(b.beat) > 0.5f, b.cubes);
        for (const Ref<Node>& node : sources) EXPECT_EQ(node->enabled, !b.cubes);
        EXPECT_EQ(house->voxels().cubesModel->enabled, b.cubes);
        if (b.cubes) {
            EXPECT_GT(house->voxels().voxelScape->count(), 1000);
            EXPECT_EQ(house->voxels().cubesModel->instances, house->voxels().voxelScape->count());
        }
    }
    // Something is lit in the last frame.
    const std::vector<float> image = lightImage();
    double sum = 0.0;
    for (size_t i = 0; i < image.size(); i += 4) sum += image[i] + image[i + 1] + image[i + 2];
    EXPECT_GT(sum, double(image.size()) * 0.01);
    house->terminate();
}

TEST_F(HousePart, ASceneWithoutMeshObjectsDrawsNoCubes) {
    {
        std::ofstream f("data/scenes/house.lwz");
        f << "LWSC\n5\n\nAddCamera 30000000\nCameraName only\n\n"
             "AddNullObject 10000000 stand\n\n"
             "AddLight 20000000\nLightName lamp\nLightType 1\nLightIntensity 1\nLightRange 20\n";
    }
    Ref<qm::House> house(new qm::House());
    ASSERT_TRUE(house->initiate()) << posttest::readLog();
    EXPECT_TRUE(house->voxels().voxelSources.empty());
    // At beats where the switch asks for cubes.
    for (float beat : {305.0f, 355.5f}) {
        SCOPED_TRACE(beat);
        ASSERT_GT(house->voxelSwitch()->evaluate(beat), 0.5f);
        house->voxels().cubesModel->instances = 17;
        frame(*house, beat);
        EXPECT_FALSE(house->voxels().cubesModel->enabled);
        EXPECT_EQ(house->voxels().cubesModel->instances, 0);
    }
    house->terminate();
}

TEST_F(HousePart, AMissingOrDamagedFileFailsTheSetUp) {
    const struct {
        const char* what;
        const char* remove;  // under data/
        int64_t keep;        // bytes of house.dat kept, -1: all
    } cases[] = {{"no scene", "scenes/house.lwz", -1},
                 {"no parameter file", "house.dat", -1},
                 {"parameter file cut after its fourth envelope", nullptr, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        copy("scenes/house.lwz");
        copy("house.dat");
        if (c.remove) std::filesystem::remove(std::string("data/") + c.remove);
        if (c.keep >= 0) {
            // The four envelopes before the gamma's end where the gamma's header starts.
            Ref<qm::House> probe(new qm::House());
            Ref<BlitEngine> blit(new BlitEngine());
            blit->createOfflineEffects();
            probe->setComposite(blit.get());
            std::ifstream in("data/house.dat", std::ios::binary);
            ASSERT_TRUE(probe->load(in));
            const std::uintmax_t size = std::filesystem::file_size("data/house.dat");
            const std::uintmax_t gamma =
                Envelope::HeaderSize +
                Envelope::KeyRecordSize * std::uintmax_t(probe->gammaEnvelope()->keyCount());
            std::filesystem::resize_file("data/house.dat", size - gamma);
        }
        Ref<qm::House> house(new qm::House());
        EXPECT_FALSE(house->initiate());
        house->terminate();
    }
    EXPECT_NE(posttest::readLog().find("Unable to open parameter file data/house.dat"), std::string::npos)
        << posttest::readLog();
    EXPECT_NE(posttest::readLog().find("unable to read scene"), std::string::npos) << posttest::readLog();
}

}  // namespace
}  // namespace housetest
