// The House part without its renderer: the switch between meshes and voxel
// cubes, the values update and render hand on, the parameter file's layout
// (written, read back, cut short) and the scene hook that collects the house's
// mesh objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LightwaveSceneLoader.h"
#include "core/Logger.h"
#include "loaders/Mesh.h"
#include "loaders/gzstream.h"
#include "parts/House.h"
#include "post/BlitEngine.h"
#include "scene/Camera.h"
#include "scene/Envelope.h"
#include "scene/Group.h"
#include "scene/SubModel.h"

namespace {

using ember::Envelope;
using ember::Ref;
using qm::House;

// Each path in this file is built on this prefix, so the house's parameter file is looked up in
// the run directory's data folder, wherever the test itself runs.
const std::string kData = std::string(EMBER_RUN_DIR) + "/data/";
// Envelope names in the order the parameter file stores them; "camera" is the one the part keeps
// as partEnvelope, as the save and load test checks.
const char* const kEnvelopes[] = {"camera", "voxelSwitch", "voxelSizeEnvelope", "distortEnvelope",
                                  "gammaEnvelope"};

// Closes whatever log an earlier test left open before opening log.txt again, so each test works
// with its own opening of the file.
void openLog() {
    ember::Logger::instance().close();
    ember::Logger::instance().open("log.txt");
}

// The whole log as one string, for searching the lines a failed load or scene build wrote.
std::string readLog() {
    std::ifstream in("log.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A single key at its default time; the tests use it as a value that stays the same at every beat.
Ref<Envelope> constant(float v) {
    Ref<Envelope> e(new Envelope());
    Envelope::Key k;
    k.value = v;
    e->addKey(k);
    return e;
}

// An envelope of `count` keys from beat 288, all different.
Ref<Envelope> keyed(float base, int count) {
    Ref<Envelope> e(new Envelope());
    for (int i = 0; i < count; ++i) {
        Envelope::Key k;
        // Keys land on beats 288, 291, 294 and so on; for i = 0..3 the values are base, base +
        // 0.25, base + 1 and base + 2.25.
        k.time = 288.0f + 3.0f * i;
        k.value = base + 0.25f * i * i;
        // Shapes alternate and tension grows, so a save and load has to carry each key's shape and
        // tension, not just its time and value.
        k.shape = i % 2 ? Envelope::Linear : Envelope::TCB;
        k.tension = 0.1f * i;
        e->addKey(k);
    }
    // The pre and post behaviours differ, so beats before the first key and after the last
    // exercise both of them.
    e->preBehavior = Envelope::Constant;
    e->postBehavior = Envelope::Repeat;
    return e;
}

// Save, load and update all work through the composite, so each house here gets a BlitEngine with
// its offline effects created.
Ref<House> withComposite() {
    Ref<House> house(new House());
    Ref<ember::BlitEngine> blit(new ember::BlitEngine());
    blit->createOfflineEffects();
    house->setComposite(blit.get());
    return house;
}

// Read through gzifstream, so the returned string is the parameter file's content as load reads
// it.
std::string fileBytes(const std::string& path) {
    ember::gzifstream in(path.c_str());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A House whose voxel fields a test can fill without a scene.
class OpenHouse : public House {
public:
    using DemoPart::voxelFields;
};

// The switch's threshold: at exactly 0.5 the meshes stay, and any value above it shows the cubes.
TEST(House, SwitchAboveOneHalfShowsCubesAndUpToOneHalfTheMeshes) {
    const struct {
        float value;
        bool cubes;
    } cases[] = {{0.0f, false}, {0.25f, false}, {0.5f, false}, {0.50001f, true}, {1.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Ref<OpenHouse> house(new OpenHouse());
        ASSERT_TRUE(house->parameters().setEnvelope("voxelSwitch", constant(c.value)));
        ember::MeshBin bin;
        bin.indexCount = 3;
        for (int i = 0; i < 3; ++i) {
            Ref<ember::SubModel> source(new ember::SubModel(bin, 0));
            // Sources start enabled, disabled, enabled, so the check below proves render sets each
            // one itself instead of leaving it as it was.
            source->enabled = i % 2 == 0;
            house->voxelFields().voxelSources.push_back(source);
        }
        house->voxelFields().cubesModel = new ember::SubModel(bin, 0);
        // Enabled beforehand, so the mesh cases show render turning it off.
        house->voxelFields().cubesModel->enabled = true;
        // No device: the decision is taken, the capture itself is not run.
        house->render(nullptr, 300.0f, 0.0f);
        // Each source is enabled exactly when the cubes are not shown.
        for (const Ref<ember::Node>& source : house->voxels().voxelSources)
            EXPECT_EQ(source->enabled, !c.cubes);
        if (!c.cubes) {
            EXPECT_FALSE(house->voxels().cubesModel->enabled);
        }
    }
}

TEST(House, UpdateHandsTheCompositeItsDistortionAndGamma) {
    Ref<House> house = withComposite();
    ASSERT_TRUE(house->parameters().setEnvelope("distortEnvelope", keyed(0.25f, 4)));
    ASSERT_TRUE(house->parameters().setEnvelope("gammaEnvelope", keyed(1.0f, 3)));
    ember::BlitEngine* blit = house->composite();
    // Elements update does not own get distinct values, so any write to them shows up below.
    blit->distortParams[0] = 0.006f;
    blit->distortParams[2] = 0.5f;
    blit->gammaParams[1] = 1.1f;
    // 288 is the first key of both envelopes; 355.9 lies past their last keys (297 and 294), where
    // the Repeat post behaviour applies.
    for (float beat : {288.0f, 290.5f, 297.25f, 355.9f}) {
        house->update(beat, 0.0f);
        EXPECT_EQ(blit->distortParams[1], house->distortEnvelope()->evaluate(beat)) << beat;
        EXPECT_EQ(blit->gammaParams[0], house->gammaEnvelope()->evaluate(beat)) << beat;
        // Only element 1 of the distortion and element 0 of the gamma move.
        EXPECT_EQ(blit->distortParams[0], 0.006f);
        EXPECT_EQ(blit->distortParams[2], 0.5f);
        EXPECT_EQ(blit->gammaParams[1], 1.1f);
        // Update leaves the clear color at zero in all four channels.
        for (float c : house->clearColor) EXPECT_EQ(c, 0.0f);
    }
}

TEST(House, UpdateFollowsTheChosenCameraAndTheVoxelSize) {
    Ref<House> house(new House());
    for (int i = 0; i < 2; ++i) {
        Ref<ember::Camera> cam(new ember::Camera(45.0f, 0.25f, 512.0f));
        // Camera i sits at (10i, 5, 20) and looks at (0, 5 + i, 0); the inverse of the look-at
        // view matrix is the camera-to-world transform.
        cam->transform.local =
            ember::Mat4::lookAt(ember::Vec3(10.0f * i, 5, 20), ember::Vec3(0, 5 + i, 0), ember::Vec3(0, 1, 0))
                .inverse();
        house->cameras.push_back(cam);
    }
    Ref<Envelope> choice(new Envelope());
    Envelope::Key k;
    k.shape = Envelope::Stepped;
    // Stepped keys: camera 0 from beat 288 and camera 1 from beat 304, with no blend between them.
    k.time = 288.0f;
    k.value = 0.0f;
    choice->addKey(k);
    k.time = 304.0f;
    k.value = 1.0f;
    choice->addKey(k);
    house->partEnvelope = choice;
    Ref<Envelope> size(new Envelope());
    k.shape = Envelope::Linear;
    // The size runs linearly from 2 at beat 288 to 0.5 at beat 356; at beat 290 that is 2 - 1.5 *
    // 2 / 68, about 1.956.
    k.time = 288.0f;
    k.value = 2.0f;
    size->addKey(k);
    k.time = 356.0f;
    k.value = 0.5f;
    size->addKey(k);
    ASSERT_TRUE(house->parameters().setEnvelope("voxelSizeEnvelope", size));
    for (float beat : {290.0f, 310.0f}) {
        SCOPED_TRACE(beat);
        // The view is filled in by hand from the local transform, since no scene runs in this test
        // to do it.
        for (const Ref<ember::Camera>& cam : house->cameras) cam->view = cam->transform.local.inverse();
        house->update(beat, 0.0f);
        const int expected = beat < 304.0f ? 0 : 1;
        EXPECT_EQ(house->camera.get(), house->cameras[size_t(expected)].get());
        const ember::Vec3 eye(10.0f * expected, 5, 20);
        // The voxel camera position is the chosen camera's eye, and its direction is the unit
        // vector from the eye to the target.
        EXPECT_NEAR((house->voxels().camPos - eye).length(), 0.0f, 1e-4f);
        const ember::Vec3 axis = (ember::Vec3(0, 5.0f + expected, 0) - eye).normalized();
        EXPECT_NEAR((house->voxels().camDir - axis).length(), 0.0f, 1e-4f);
        const float v = size->evaluate(beat);
        EXPECT_FLOAT_EQ(house->voxels().vsSize, v);
        // x and z of the center are half a cell in cell units: at size 2 that is 0.25.
        EXPECT_FLOAT_EQ(house->voxels().vsCenter.x, 0.5f / v);
        EXPECT_FLOAT_EQ(house->voxels().vsCenter.z, 0.5f / v);
    }
    // A size of 0 would make every cell index infinite: the last size stays.
    const float last = house->voxels().vsSize;
    ASSERT_TRUE(house->parameters().setEnvelope("voxelSizeEnvelope", constant(0.0f)));
    house->update(320.0f, 0.0f);
    EXPECT_EQ(house->voxels().vsSize, last);
    // The center must stay finite too, not only the size.
    EXPECT_TRUE(std::isfinite(house->voxels().vsCenter.y));
}

TEST(House, SaveThenLoadRestoresEveryEnvelope) {
    Ref<House> source = withComposite();
    // These two values are set on the source; after the load the copy reports 2 passes, while
    // lutFade comes back as 0.3.
    source->composite()->passCounts[0] = 7;
    source->composite()->lutFade = 0.3f;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(source->parameters().setEnvelope(kEnvelopes[i], keyed(float(i), 3 + i)));
    std::stringstream out;
    ASSERT_TRUE(source->save(out));
    const std::string bytes = out.str();
    size_t expected = ember::BlitEngine::BlockSize;
    // 25 key records in all (3 + 4 + 5 + 6 + 7), plus five headers and the composite block.
    for (int i = 0; i < 5; ++i) expected += Envelope::HeaderSize + Envelope::KeyRecordSize * (3 + i);
    // The composite block and five envelopes, nothing after them.
    EXPECT_EQ(bytes.size(), expected);

    Ref<House> copy = withComposite();
    std::istringstream in(bytes);
    ASSERT_TRUE(copy->load(in));
    EXPECT_EQ(copy->composite()->passCounts[0], 2);
    EXPECT_FLOAT_EQ(copy->composite()->lutFade, 0.3f);
    // Same order as kEnvelopes: the accessors must return the very envelopes registered under
    // those names.
    const Envelope* read[5] = {copy->partEnvelope.get(), copy->voxelSwitch(), copy->voxelSizeEnvelope(),
                               copy->distortEnvelope(), copy->gammaEnvelope()};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(kEnvelopes[i]);
        ASSERT_NE(read[i], nullptr);
        EXPECT_EQ(read[i], copy->parameters().envelope(kEnvelopes[i]));
        const Envelope* written = source->parameters().envelope(kEnvelopes[i]);
        EXPECT_EQ(read[i]->keyCount(), written->keyCount());
        EXPECT_EQ(read[i]->postBehavior, Envelope::Repeat);
        // 280 lies before the first key (Constant pre behaviour); 355 lies past the last key of
        // every envelope (Repeat).
        for (float beat : {280.0f, 288.0f, 289.3f, 294.0f, 300.7f, 320.0f, 355.0f})
            EXPECT_EQ(read[i]->evaluate(beat), written->evaluate(beat)) << beat;
    }
}

// The generated parameter file, cut after its fourth envelope and at other
// places: every cut inside the file fails the load; the whole file loads.
TEST(House, ParameterFileCutShortFailsLoad) {
    openLog();
    // house.dat is generated content; the message says how to make it when it is missing.
    const std::string bytes = fileBytes(kData + "house.dat");
    ASSERT_GT(bytes.size(), size_t(ember::BlitEngine::BlockSize)) << "run the content tool first";
    // Where each envelope ends, read the way the part reads them.
    std::vector<size_t> ends;
    {
        Ref<House> probe = withComposite();
        std::istringstream in(bytes);
        ASSERT_TRUE(probe->load(in));
        // Offsets are added up from the block size, header size and key counts, so ends[i] is the
        // byte just past envelope i.
        size_t at = ember::BlitEngine::BlockSize;
        for (const char* name : kEnvelopes) {
            at += Envelope::HeaderSize +
                  Envelope::KeyRecordSize * size_t(probe->parameters().envelope(name)->keyCount());
            ends.push_back(at);
        }
        // The fifth envelope ends where the file ends: no trailing bytes.
        ASSERT_EQ(ends.back(), bytes.size());
    }
    const struct {
        const char* what;
        size_t length;
        bool loads;
    } cuts[] = {
        {"inside the composite block", 40, false},
        {"after the composite block", size_t(ember::BlitEngine::BlockSize), false},
        {"after the fourth envelope", ends[3], false},
        {"inside the fifth envelope's header", ends[3] + 12, false},
        {"inside the fifth envelope's last key", bytes.size() - 1, false},
        {"whole", bytes.size(), true},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.what);
        Ref<House> house = withComposite();
        std::istringstream in(bytes.substr(0, c.length));
        // Only the whole file loads; every shorter prefix makes load return false.
        EXPECT_EQ(house->load(in), c.loads);
    }
    // At least one of the failed loads writes a line that names the Envelope.
    EXPECT_NE(readLog().find("Envelope"), std::string::npos) << readLog();
}

// A scene file with every kind of item: the hook takes the object layers
// (also one under a null, and the layers past the first bin) and nothing else.
TEST(VoxelSourceHook, CollectsAndDisablesExactlyTheObjectLayers) {
    openLog();
    // Relative to the working directory; the scene names its object file, while the mesh passed
    // below supplies the bins.
    std::filesystem::create_directories("scenes");
    {
        std::ofstream f("scenes/hook.lws");
        // The ParentItem line puts layer 3 under the null with id 10000001; the light and the
        // second null sit between the layers.
        f << "LWSC\n5\n\n"
             "AddCamera 30000000\nCameraName first\n\n"
             "LoadObjectLayer 1 10000000 objects/house.lwo\n\n"
             "AddNullObject 10000001 stand\n\n"
             "LoadObjectLayer 3 10000002 objects/house.lwo\nParentItem 10000001\n\n"
             "AddLight 20000000\nLightName lamp\nLightType 1\nLightIntensity 1\n\n"
             "LoadObjectLayer 2 10000003 objects/house.lwo\n\n"
             "AddNullObject 10000004 empty\n\n";
    }
    Ref<ember::LightwaveSceneLoader> loader(new ember::LightwaveSceneLoader(140.0f));
    ASSERT_TRUE(loader->open("scenes/hook.lws")) << readLog();
    // Layer n draws bin n - 1; bins of different sizes tell the layers apart.
    std::vector<ember::MeshBin> bins(3);
    for (size_t i = 0; i < bins.size(); ++i) {
        bins[i].firstIndex = static_cast<uint32_t>(30 * i);
        bins[i].indexCount = static_cast<uint32_t>(3 * (i + 1));
    }
    // The mesh has no vertices or indices, only the bins the object layers pick from.
    Ref<ember::Mesh> mesh(new ember::Mesh({}, {}, bins));
    Ref<ember::Group> root(new ember::Group());
    std::vector<Ref<ember::Node>> targets;
    // The hook appends every node it collects to targets.
    qm::VoxelSourceHook op(&targets);
    ASSERT_TRUE(loader->createObjects(root.get(), mesh.get(), 0, 7, 0, &op)) << readLog();
    // Exactly one node for each of the three object layers.
    ASSERT_EQ(targets.size(), 3u);
    for (const Ref<ember::Node>& node : targets) {
        EXPECT_TRUE(node->isDrawable());
        EXPECT_FALSE(node->enabled);
    }
    // In item order: layers 1, 3 (under the null) and 2, each with its own bin.
    const uint32_t layers[3] = {1, 3, 2};
    for (size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE("target " + std::to_string(i));
        const auto* model = static_cast<ember::SubModel*>(targets[i].get());
        // Layer 3 maps to bin 2: indexCount 9 and firstIndex 60.
        EXPECT_EQ(model->indexCount, static_cast<int32_t>(3 * layers[i]));
        EXPECT_EQ(model->firstIndex, static_cast<int32_t>(30 * (layers[i] - 1)));
    }
    ASSERT_NE(targets[1]->parent(), nullptr);
    // The null becomes a Group, which parents the layer 3 model.
    EXPECT_EQ(targets[1]->parent()->type(), ember::NodeType::Group);
    EXPECT_EQ(targets[0]->parent(), root.get());
    EXPECT_EQ(targets[2]->parent(), root.get());
    // Everything else the loader built is left enabled and uncollected.
    int others = 0;
    // Depth-first walk over every node below the root, following firstChild and nextSibling.
    std::vector<ember::Node*> stack = {root.get()};
    while (!stack.empty()) {
        ember::Node* n = stack.back();
        stack.pop_back();
        for (ember::Node* c = n->firstChild(); c; c = c->nextSibling()) stack.push_back(c);
        if (n == root.get()) continue;
        const bool collected = std::find_if(targets.begin(), targets.end(), [n](const Ref<ember::Node>& t) {
                                   return t.get() == n;
                               }) != targets.end();
        if (!collected) {
            ++others;
            EXPECT_TRUE(n->enabled);
            EXPECT_FALSE(n->isDrawable());
        }
    }
    // The camera, the two nulls and the light's placeholder.
    EXPECT_EQ(others, 4);
}

}  // namespace
