// The generated content against what the engine can use: it accepts content
// it cannot draw without a word (an object layer past the mesh's bins refuses
// a whole range, a missing texture is an empty reference), so these checks
// catch it at build time. The tables live in ContentTables.h.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "ContentTables.h"
#include "LightwaveSceneLoader.h"
#include "Schedule.h"
#include "core/Logger.h"
#include "loaders/Mesh.h"
#include "loaders/PNGLoader.h"
#include "loaders/RAWMeshLoader.h"
#include "loaders/XmlFile.h"
#include "loaders/gzstream.h"
#include "scene/Group.h"

using namespace ember;

namespace contenttest {
namespace {

// The data directory comes from the build. The trailing slash lets every path below be built by
// plain concatenation.
const std::string kData = std::string(EMBER_RUN_DIR) + "/data/";

// Reads log.txt whole. Checks use it both to require that nothing was logged and to attach the
// loader's complaint to a failure.
std::string readLog() {
    std::ifstream in("log.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Checks that expect an empty log compare readLog() with "" right after this, so they depend on
// the reopen leaving no earlier output in log.txt.
void freshLog() {
    Logger::instance().close();
    Logger::instance().open("log.txt");
}

// Names by kind from the manifest: "program", "texture" (images, cube maps
// and render targets) and "mesh", with the files the images and meshes name.
struct Manifest {
    // Only names that have a name attribute are collected. meshFiles and imageFiles map a manifest
    // name to a file relative to models/ or textures/.
    std::set<std::string> programs, textures, meshes;
    std::map<std::string, std::string> meshFiles, imageFiles;
};

// Fails only when demo.xml does not load or has no demo root. A missing section is skipped and
// leaves its sets empty.
bool readManifest(Manifest& m) {
    TiXmlDocument doc;
    if (!XmlFile::load(kData + "demo.xml", doc)) return false;
    const TiXmlElement* demo = doc.FirstChildElement("demo");
    if (!demo) return false;
    // Visits every child element of one section of the demo element. A missing section yields no
    // visits.
    auto each = [&](const char* section, auto f) {
        const TiXmlElement* s = demo->FirstChildElement(section);
        for (const TiXmlElement* e = s ? s->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
            f(e);
    };
    each("framebuffers", [&](const TiXmlElement* e) {
        // Named framebuffer children are render targets that parts look up as textures. The fbo
        // elements themselves are left out.
        if (e->Attribute("name") && std::string(e->Value()) != "fbo") m.textures.insert(e->Attribute("name"));
    });
    each("shaders", [&](const TiXmlElement* e) {
        if (e->Attribute("name")) m.programs.insert(e->Attribute("name"));
    });
    // Cube maps and other non-image entries become texture names, but only image elements record a
    // file to check.
    each("textures", [&](const TiXmlElement* e) {
        if (!e->Attribute("name") || !e->Attribute("file")) return;
        m.textures.insert(e->Attribute("name"));
        if (std::string(e->Value()) == "image") m.imageFiles[e->Attribute("name")] = e->Attribute("file");
    });
    each("models", [&](const TiXmlElement* e) {
        if (!e->Attribute("name") || !e->Attribute("file")) return;
        m.meshes.insert(e->Attribute("name"));
        m.meshFiles[e->Attribute("name")] = e->Attribute("file");
    });
    return true;
}

// The name must be longer than the suffix, so a bare ".rmsh" still counts as a manifest name.
bool isFile(const std::string& mesh) {
    const auto ends = [&](const char* s) {
        const std::string x(s);
        return mesh.size() > x.size() && mesh.compare(mesh.size() - x.size(), x.size(), x) == 0;
    };
    return ends(".rmsh") || ends(".rmzh");
}

// The mesh's data as the loader reads it, found by manifest name or file.
bool readMesh(const Manifest& m, const std::string& mesh, RawMeshData& data, std::string& why) {
    std::string file = mesh;
    if (!isFile(mesh)) {
        const auto found = m.meshFiles.find(mesh);
        if (found == m.meshFiles.end()) {
            why = "mesh \"" + mesh + "\" is not in the manifest";
            return false;
        }
        file = found->second;
    }
    // A mesh name is resolved through the manifest first, so either form ends up reading from
    // data/models/.
    gzifstream in((kData + "models/" + file).c_str());
    if (!in) {
        why = "cannot open data/models/" + file;
        return false;
    }
    if (!RAWMeshLoader::readMeshData(in, data)) {
        // The loader explains a failure only through the log, so the log is appended to the
        // reason.
        why = "data/models/" + file + " does not read: " + readLog();
        return false;
    }
    return true;
}

class ContentChecks : public ::testing::Test {
protected:
    // An ASSERT in SetUp ends the test before its body runs, so no check runs against an empty
    // manifest.
    void SetUp() override {
        freshLog();
        ASSERT_TRUE(readManifest(manifest_)) << "data/demo.xml does not read (run ninja content)";
    }
    Manifest manifest_;
};

TEST_F(ContentChecks, EveryGeneratedSceneLoadsWithoutAWord) {
    int scenes = 0;
    // directory_iterator throws if data/scenes is missing, which fails the test rather than
    // passing it.
    for (const auto& entry : std::filesystem::directory_iterator(kData + "scenes")) {
        SCOPED_TRACE(entry.path().filename().string());
        freshLog();
        LightwaveSceneLoader loader(qm::Schedule::Tempo);
        EXPECT_TRUE(loader.open(entry.path().string()));
        EXPECT_FALSE(loader.items().empty());
        // The loader reports content it skips or cannot resolve only in the log, so any log text
        // counts as a failure.
        EXPECT_EQ(readLog(), "");
        // Every image a projector names is a texture the manifest loads.
        for (const SceneItem& item : loader.items()) {
            if (!item.projImage.empty()) {
                EXPECT_TRUE(manifest_.textures.count(item.projImage)) << item.projImage;
            }
        }
        ++scenes;
    }
    // Without this, an empty scenes directory would pass without checking anything.
    EXPECT_GT(scenes, 0);
}

TEST_F(ContentChecks, EveryRangeNamesBinsItsMeshHasAndKeepsItsParentsInside) {
    for (const SceneRange& r : kSceneRanges) {
        SCOPED_TRACE(std::string(r.scene) + " items " + std::to_string(r.first) + " to " +
                     std::to_string(r.end - 1) + " of mesh " + r.mesh);
        LightwaveSceneLoader loader(qm::Schedule::Tempo);
        ASSERT_TRUE(loader.open(kData + "scenes/" + r.scene)) << readLog();
        RawMeshData data;
        std::string why;
        ASSERT_TRUE(readMesh(manifest_, r.mesh, data, why)) << why;
        // Ranges are half-open: first is included, end is not.
        const int count = static_cast<int>(loader.items().size());
        EXPECT_LE(r.end, count) << "the range reaches past the scene's " << count << " items";
        // The loop is also bounded by count, so a range that overruns is reported above instead of
        // indexing past items().
        for (int i = r.first; i < r.end && i < count; ++i) {
            const SceneItem& item = loader.items()[static_cast<size_t>(i)];
            // Object layers are 1-based, so the valid layers for a mesh with n bins are 1 to n.
            if (item.kind == SceneItem::ObjectLayer) {
                EXPECT_TRUE(item.layer >= 1 && item.layer <= static_cast<int>(data.bins.size()))
                    << "item " << i << " (" << item.name << ") layer " << item.layer << " of "
                    << data.bins.size() << " bins";
            }
            if (item.parent) {
                // items() is contiguous storage, so the pointer difference is the parent's index.
                const int p = static_cast<int>(item.parent - loader.items().data());
                EXPECT_TRUE(p >= r.first && p < r.end)
                    << "item " << i << " hangs from item " << p << ", outside the range";
            }
        }
        // And the engine agrees: the range builds.
        freshLog();
        // The mesh gets only the bin records that were read, which is what createObjects checks
        // layers against.
        Ref<Mesh> mesh(new Mesh(nullptr, nullptr, data.bins));
        Ref<Group> root(new Group());
        EXPECT_TRUE(loader.createObjects(root.get(), mesh.get(), r.first, r.end, 0)) << readLog();
        EXPECT_EQ(readLog(), "");
    }
}

// The shared bin of an impostor pair: same record, same indices, same vertices.
bool sameBin(const RawMeshData& a, const RawMeshData& b, int bin, std::string& why) {
    // The bin must exist in both meshes before either record is touched.
    if (bin < 0 || bin >= static_cast<int>(a.bins.size()) || bin >= static_cast<int>(b.bins.size())) {
        why = "bin " + std::to_string(bin) + " is missing";
        return false;
    }
    const MeshBin &x = a.bins[static_cast<size_t>(bin)], &y = b.bins[static_cast<size_t>(bin)];
    if (x.firstIndex != y.firstIndex || x.indexCount != y.indexCount || x.minIndex != y.minIndex ||
        x.maxIndex != y.maxIndex || x.primitiveType != y.primitiveType) {
        why = "the bin records differ";
        return false;
    }
    if (a.flags != b.flags || a.stride != b.stride || a.indexSize != b.indexSize) {
        why = "the vertex layouts or index sizes differ";
        return false;
    }
    // indices and vertices are byte arrays. With 2-byte indices, first index 3 and three indices
    // give bytes 6 to 12. With stride 12, vertices 3 to 5 give bytes 36 to 72, both end-exclusive.
    const size_t i0 = size_t(x.firstIndex) * size_t(a.indexSize),
                 i1 = i0 + size_t(x.indexCount) * size_t(a.indexSize);
    // maxIndex is inclusive, hence the + 1.
    const size_t v0 = size_t(x.minIndex) * size_t(a.stride), v1 = (size_t(x.maxIndex) + 1) * size_t(a.stride);
    // Bounding both meshes here is what lets the comparisons below take b's range from a's length.
    if (i1 > a.indices.size() || i1 > b.indices.size() || v1 > a.vertices.size() || v1 > b.vertices.size()) {
        why = "the bin reaches past the data";
        return false;
    }
    if (!std::equal(a.indices.begin() + long(i0), a.indices.begin() + long(i1),
                    b.indices.begin() + long(i0))) {
        why = "the indices differ";
        return false;
    }
    if (!std::equal(a.vertices.begin() + long(v0), a.vertices.begin() + long(v1),
                    b.vertices.begin() + long(v0))) {
        why = "the vertices differ";
        return false;
    }
    return true;
}

// Layer L of the named object is drawn from bin L − 1, so that bin must match in the drawn mesh
// and in the bound mesh.
TEST_F(ContentChecks, ImpostorBinsAreTheSameInBothMeshes) {
    for (const ImpostorPair& pair : kImpostorPairs) {
        SCOPED_TRACE(std::string(pair.scene) + " " + pair.objectFile);
        LightwaveSceneLoader loader(qm::Schedule::Tempo);
        ASSERT_TRUE(loader.open(kData + "scenes/" + pair.scene));
        bool named = false;
        for (const SceneItem& item : loader.items())
            named = named || (item.kind == SceneItem::ObjectLayer && item.name == pair.objectFile &&
                              item.layer == pair.layer);
        EXPECT_TRUE(named) << "no object layer " << pair.layer << " named " << pair.objectFile;
        RawMeshData drawn, bound;
        std::string why;
        ASSERT_TRUE(readMesh(manifest_, pair.drawnMesh, drawn, why)) << why;
        ASSERT_TRUE(readMesh(manifest_, pair.boundMesh, bound, why)) << why;
        // Layers are 1-based and bins are 0-based.
        EXPECT_TRUE(sameBin(drawn, bound, pair.layer - 1, why)) << why;
    }
}

TEST(ContentCheckMachinery, SameBinCatchesEachWayTwoMeshesCanDisagree) {
    RawMeshData a;
    a.flags = 0x01;
    a.stride = 12;
    a.indexSize = 2;
    // Six vertices of 12 bytes each. Every byte differs from its neighbours, so flipping any one
    // of them is seen.
    a.vertices.assign(12 * 6, 0);
    for (size_t i = 0; i < a.vertices.size(); ++i) a.vertices[i] = uint8_t(i);
    a.indices = {0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0};
    a.bins = {MeshBin{0, 0, 3, 0, 2, 4}, MeshBin{3, 0, 3, 3, 5, 4}};
    std::string why;
    EXPECT_TRUE(sameBin(a, a, 1, why)) << why;
    RawMeshData b = a;
    // Byte 48 is the first byte of vertex 4.
    b.vertices[12 * 4] ^= 1;  // a vertex of bin 1
    EXPECT_FALSE(sameBin(a, b, 1, why));
    // Bin 0 does not reach vertex 4, so the change must not count against it.
    EXPECT_TRUE(sameBin(a, b, 0, why)) << "bin 0 does not use that vertex";
    b = a;
    // Index byte 6 lies in bin 1's index range.
    b.indices[6] = 4;
    EXPECT_FALSE(sameBin(a, b, 1, why));
    b = a;
    b.bins[1].firstIndex = 2;
    EXPECT_FALSE(sameBin(a, b, 1, why));
    b = a;
    b.stride = 16;
    EXPECT_FALSE(sameBin(a, b, 1, why));
    // A bin past the end is reported rather than read.
    EXPECT_FALSE(sameBin(a, a, 2, why));
}

TEST_F(ContentChecks, EveryNameAPartLooksUpIsInTheManifest) {
    // The demo's code registers some textures itself, so a name found there counts as present even
    // when the manifest lacks it.
    const std::set<std::string> registered(kDemoRegistered.begin(), kDemoRegistered.end());
    for (const PartNames& part : kPartNames) {
        SCOPED_TRACE(part.part);
        for (const char* p : part.programs) EXPECT_TRUE(manifest_.programs.count(p)) << "program " << p;
        for (const char* t : part.textures)
            EXPECT_TRUE(manifest_.textures.count(t) || registered.count(t)) << "texture " << t;
        for (const char* m : part.meshes) EXPECT_TRUE(manifest_.meshes.count(m)) << "mesh " << m;
    }
}

// The song's tempo in the manifest is the one the demo's schedule, the song's
// arrangement and the scene files are built on: a manifest that disagrees
// would play the parts off the beat.
TEST_F(ContentChecks, TheManifestsSongTempoIsTheSchedules) {
    TiXmlDocument doc;
    ASSERT_TRUE(XmlFile::load(kData + "demo.xml", doc));
    const TiXmlElement* demo = doc.FirstChildElement("demo");
    const TiXmlElement* song = demo ? demo->FirstChildElement("song") : nullptr;
    ASSERT_NE(song, nullptr) << "data/demo.xml has no song";
    double bpm = 0.0;
    ASSERT_EQ(song->QueryDoubleAttribute("bpm", &bpm), TIXML_SUCCESS) << "the song has no bpm";
    // The comparison is exact: a bpm that is nearly right still moves every beat position.
    EXPECT_EQ(bpm, double(qm::Schedule::Tempo));
}

TEST_F(ContentChecks, EveryFileTheManifestNamesWasGenerated) {
    for (const auto& [name, file] : manifest_.imageFiles)
        EXPECT_TRUE(std::filesystem::exists(kData + "textures/" + file)) << name << ": textures/" << file;
    for (const auto& [name, file] : manifest_.meshFiles)
        EXPECT_TRUE(std::filesystem::exists(kData + "models/" + file)) << name << ": models/" << file;
    // A program needs only its first stage on disk: a vertex shader, or a compute shader for
    // compute programs.
    for (const auto& name : manifest_.programs)
        EXPECT_TRUE(std::filesystem::exists(kData + "shaders/" + name + ".vert") ||
                    std::filesystem::exists(kData + "shaders/" + name + ".comp"))
            << "program " << name;
}

// PinHead's light-cone slices are cut where the cross-section "shape" reads
// black (radius 1 in slice coordinates, 2 * uv - 1), so a texel the bilinear
// lookup can reach from there must be black: every texel whose centre lies
// within sqrt 2 texels of that circle or outside it.
TEST_F(ContentChecks, TheConeCrossSectionIsBlackWhereTheSlicesAreCut) {
    DecodedImage shape;
    PNGLoader png;
    ASSERT_TRUE(png.readImage(kData + "textures/shape.png", shape)) << readLog();
    ASSERT_EQ(shape.width, shape.height);
    // Pixel centres map onto [-1, 1]. At width 64 a texel is 1/32, and pixel 0's centre sits at -1
    // + 1/64.
    const double texel = 2.0 / shape.width;
    int lit = 0, litNearTheCut = 0;
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x) {
            const double u = (x + 0.5) * texel - 1.0, v = (y + 0.5) * texel - 1.0;
            // Only the first channel is read, whatever the image's channel count.
            const uint8_t value = shape.pixels[(static_cast<size_t>(y) * shape.width + x) * shape.channels];
            if (value == 0) continue;
            ++lit;
            // A lit texel within sqrt 2 texels of the rim, or outside it, can bleed into a cut
            // slice.
            if (std::sqrt(u * u + v * v) > 1.0 - std::sqrt(2.0) * texel) ++litNearTheCut;
        }
    // Keeps an all-black or empty image from passing the rim check without testing anything.
    EXPECT_GT(lit, shape.width * shape.height / 2) << "the cross-section should be a disc, not empty";
    EXPECT_EQ(litNearTheCut, 0);
}

}  // namespace
}  // namespace contenttest
