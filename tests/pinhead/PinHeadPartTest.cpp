// The PinHead part without a renderer: its two scene-loader hooks, the shell
// points of its dust, its parameter file, and the point-file reader.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "LightwaveSceneLoader.h"
#include "core/Logger.h"
#include "generators/Random.h"
#include "parts/PinHead.h"
#include "parts/PinHeadLightNodeOp.h"
#include "post/BlitEngine.h"
#include "scene/Envelope.h"
#include "scene/Group.h"
#include "shared/PartParameters.h"
#include "shared/PointFile.h"
#include "shared/VoxelSourceHook.h"

namespace {

using ember::Envelope;
using ember::Node;
using ember::Ref;
using ember::SceneItem;
using qm::PinHead;
using qm::PointFile;

// Returns all of log.txt as one string, or an empty one if it cannot be opened; the tests compare
// it against "" or against exact lines, so each check must follow an openLog.
std::string readLog() {
    std::ifstream in("log.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reopens the logger on log.txt so readLog sees only what is logged from here on; the tests expect
// the log to read empty right after this call.
void openLog() {
    ember::Logger::instance().close();
    ember::Logger::instance().open("log.txt");
}

// An envelope with a single key holding v and the key's default time, so every evaluate call the
// tests make, for example at beat 250, gives back v.
Ref<Envelope> constant(float v) {
    Ref<Envelope> e(new Envelope());
    Envelope::Key k;
    k.value = v;
    e->addKey(k);
    return e;
}

// Every item kind the loader knows, and for lights every light type it reads.
std::vector<SceneItem> everyKindOfItem() {
    // Builds one item per kind from CameraItem through None, except LightItem, which becomes eight
    // items with light types 0 to 7; only one item is an object layer and only one is a type-5
    // light.
    std::vector<SceneItem> items;
    for (int32_t kind = SceneItem::CameraItem; kind <= SceneItem::None; ++kind) {
        if (kind == SceneItem::LightItem) {
            for (int32_t type = 0; type <= 7; ++type) {
                SceneItem light;
                light.kind = kind;
                light.lightType = type;
                items.push_back(light);
            }
        } else {
            SceneItem item;
            item.kind = kind;
            item.lightType = 5;  // a stray light type on a non-light changes nothing
            items.push_back(item);
        }
    }
    return items;
}

// Both hooks see every item, and each must take only its own kind: VoxelSourceHook takes object
// layers and PinHeadLightNodeOp takes type-5 lights. Because each kind occurs once in the list,
// each vector ends with exactly one node.
TEST(PinHeadHooks, EachHookCollectsExactlyTheItemsOfItsKind) {
    const std::vector<SceneItem> items = everyKindOfItem();
    std::vector<Ref<Node>> sources, projectors, nodes;
    qm::VoxelSourceHook objects(&sources);
    qm::PinHeadLightNodeOp lights(&projectors);
    for (const SceneItem& item : items) {
        // A fresh Group per item lets the pointer comparisons below tell which item's node a hook
        // collected.
        Ref<Node> node(new ember::Group());
        nodes.push_back(node);
        objects.process(node, item);
        lights.process(node, item);
    }
    ASSERT_EQ(sources.size(), 1u);
    ASSERT_EQ(projectors.size(), 1u);
    for (size_t i = 0; i < items.size(); ++i) {
        const bool object = items[i].kind == SceneItem::ObjectLayer;
        const bool projector = items[i].kind == SceneItem::LightItem && items[i].lightType == 5;
        // Only the object layer's node is switched off; every other node must keep its enabled
        // flag.
        EXPECT_EQ(nodes[i]->enabled, !object) << i;
        if (object) {
            EXPECT_EQ(sources[0].get(), nodes[i].get());
        }
        if (projector) {
            EXPECT_EQ(projectors[0].get(), nodes[i].get());
        }
    }
    // Appending keeps what was there; a null node is ignored.
    objects.process(Ref<Node>(), items[2]);
    EXPECT_EQ(sources.size(), 1u);
}

// Replays the shell draw on a copy of the generator: equal state after each call shows exactly
// three draws were taken. The point is rebuilt as theta = pi*u1, phi = pi/2*u2, rho = 24 +
// 26*|u3|; with u3 = 0.5, rho is 37.
TEST(PinHeadShell, ShellPointsTakeThreeDrawsInOrder) {
    qm::Random random(0x12345678u);
    qm::Random copy = random;
    for (int i = 0; i < 4096; ++i) {
        const float u1 = copy.next(), u2 = copy.next(), u3 = copy.next();
        const ember::Vec3 p = PinHead::randomShellPoint(random, 24.0f, 50.0f);
        EXPECT_EQ(random.state, copy.state);
        // pi is written to float precision, and the 1e-4 tolerance absorbs the gap between float
        // and double arithmetic.
        const double pi = 3.1415927, theta = pi * u1, phi = pi / 2 * u2;
        const double rho = 24.0 + 26.0 * std::fabs(double(u3));
        EXPECT_NEAR(p.x, rho * std::sin(theta) * std::cos(phi), 1e-4);
        EXPECT_NEAR(p.y, rho * std::sin(theta) * std::sin(phi), 1e-4);
        EXPECT_NEAR(p.z, rho * std::cos(theta), 1e-4);
        EXPECT_NEAR(p.length(), rho, 1e-3);
        EXPECT_GE(p.length(), 24.0f - 1e-3f);
        EXPECT_LE(p.length(), 50.0f + 1e-3f);
    }
}

TEST(PinHeadParameters, SaveThenLoadRestoresEveryValueInFileOrder) {
    Ref<PinHead> source(new PinHead());
    Ref<ember::BlitEngine> blit(new ember::BlitEngine());
    blit->createOfflineEffects();
    // A pass count of 7 is stored here, but the load below must come back with 2, so saving does
    // not carry this count through.
    blit->passCounts[0] = 7;
    blit->lutFade = 0.4f;
    source->setComposite(blit.get());
    const qm::PartParameters& items = source->parameters();
    // The five parameters must be listed in this order, because it is the order in which save
    // writes them.
    ASSERT_EQ(items.itemCount(), 5u);
    const char* order[5] = {"camera", "linesParams", "flicker", "voxelSwitch", "voxelSizeEnvelope"};
    for (size_t i = 0; i < 5; ++i) EXPECT_STREQ(items.itemName(i), order[i]);
    ASSERT_TRUE(items.setEnvelope("camera", constant(2.0f)));
    ASSERT_TRUE(items.setEnvelope("voxelSwitch", constant(0.75f)));
    ASSERT_TRUE(items.setEnvelope("voxelSizeEnvelope", constant(1.25f)));
    ASSERT_TRUE(items.setFloats("linesParams", {1.5f, -0.25f, 3.0f, 0.125f}));
    ASSERT_TRUE(items.setFloats("flicker", {0.375f}));
    std::stringstream out;
    ASSERT_TRUE(source->save(out));
    const std::string bytes = out.str();
    // BLIT, the camera envelope (one key), 16 + 4 raw bytes, two envelopes.
    const size_t envelope = 60;
    // Three one-key envelopes of 60 bytes each, plus 16 bytes of line floats and 4 bytes of
    // flicker, follow the BLIT block.
    ASSERT_EQ(bytes.size(), size_t(ember::BlitEngine::BlockSize) + 3 * envelope + 20);
    float raw[5];
    // The four line floats and the flicker value are laid out contiguously after the camera
    // envelope, so they can be read back as one run of five floats.
    std::memcpy(raw, bytes.data() + ember::BlitEngine::BlockSize + envelope, sizeof raw);
    const float expected[5] = {1.5f, -0.25f, 3.0f, 0.125f, 0.375f};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(raw[i], expected[i]);
    // The voxelSwitch envelope starts right after those 20 raw bytes, with its "ENVL" tag.
    EXPECT_EQ(bytes.compare(ember::BlitEngine::BlockSize + envelope + 20, 4, "ENVL"), 0);

    Ref<PinHead> copy(new PinHead());
    Ref<ember::BlitEngine> other(new ember::BlitEngine());
    other->createOfflineEffects();
    copy->setComposite(other.get());
    std::istringstream in(bytes);
    ASSERT_TRUE(copy->load(in));
    // The forced pass count replaces the saved 7, while lutFade comes through unchanged.
    EXPECT_EQ(other->passCounts[0], 2);
    EXPECT_EQ(other->lutFade, 0.4f);
    // The camera parameter is the part's own envelope, so partEnvelope gives the value of the
    // saved constant.
    EXPECT_EQ(copy->partEnvelope->evaluate(250.0f), 2.0f);
    EXPECT_EQ(copy->parameters().envelope("voxelSwitch")->evaluate(250.0f), 0.75f);
    EXPECT_EQ(copy->parameters().envelope("voxelSizeEnvelope")->evaluate(250.0f), 1.25f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(copy->linesParams()[i], expected[i]);
    EXPECT_EQ(copy->flicker(), 0.375f);

    // Saving the copy gives the same bytes but for the forced pass count.
    std::stringstream again;
    ASSERT_TRUE(copy->save(again));
    // Comparing from the end of the BLIT block skips the one difference, the forced pass count.
    EXPECT_EQ(again.str().substr(ember::BlitEngine::BlockSize), bytes.substr(ember::BlitEngine::BlockSize));
}

TEST(PinHeadParameters, AFileCutInsideAnEnvelopeFailsToLoad) {
    Ref<PinHead> source(new PinHead());
    Ref<ember::BlitEngine> blit(new ember::BlitEngine());
    blit->createOfflineEffects();
    source->setComposite(blit.get());
    source->parameters().setEnvelope("camera", constant(0.0f));
    source->parameters().setEnvelope("voxelSwitch", constant(1.0f));
    source->parameters().setEnvelope("voxelSizeEnvelope", constant(1.0f));
    std::stringstream out;
    ASSERT_TRUE(source->save(out));
    const std::string bytes = out.str();
    // The file is BLIT, then the camera envelope (60 bytes), 20 raw bytes, voxelSwitch (60) and
    // voxelSizeEnvelope (60). BlockSize+30 cuts halfway through the camera envelope; size-70 drops
    // the last 10 bytes of voxelSwitch along with all of voxelSizeEnvelope; size-1 leaves the last
    // envelope one byte short.
    for (size_t cut : {size_t(ember::BlitEngine::BlockSize + 30), bytes.size() - 70, bytes.size() - 1}) {
        Ref<PinHead> copy(new PinHead());
        Ref<ember::BlitEngine> other(new ember::BlitEngine());
        other->createOfflineEffects();
        copy->setComposite(other.get());
        // Each cut gets a fresh part and BlitEngine, so state left by one failed load cannot
        // affect the next.
        std::istringstream in(bytes.substr(0, cut));
        EXPECT_FALSE(copy->load(in)) << cut;
    }
}

// --- The point files ---------------------------------------------------------

// Writes bytes to path, gzip-compressed when compressed is set (as the
// content tool ships head.vox and pinhead.ori).
void writeBytes(const std::string& path, const std::string& bytes, bool compressed) {
    if (!compressed) {
        std::ofstream(path, std::ios::binary) << bytes;
        return;
    }
    // Writes gzip at level 9. A failing ASSERT here returns from writeBytes only, and the calling
    // test then goes on.
    gzFile out = gzopen(path.c_str(), "wb9");
    ASSERT_NE(out, nullptr) << path;
    ASSERT_EQ(gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())),
              static_cast<int>(bytes.size()));
    ASSERT_EQ(gzclose(out), Z_OK);
}

TEST(PointFiles, BothKindsRoundTripPlainAndCompressed) {
    openLog();
    for (PointFile::Kind kind : {PointFile::Voxels, PointFile::Orientations}) {
        PointFile file(kind);
        // A voxel record holds 4 floats and an orientation record holds 16, so three records are
        // 12 or 48 values.
        const int floats = kind == PointFile::Voxels ? 4 : 16;
        std::vector<float> values;
        // Distinct values (-3, -2.5, ...) make any reordering or dropped value visible in the
        // comparisons.
        for (int i = 0; i < 3 * floats; ++i) values.push_back(0.5f * i - 3.0f);
        file.setValues(values);
        EXPECT_EQ(file.count(), 3);
        // From memory, and from files on disk in both forms, through the
        // reader the part opens them with.
        PointFile fromMemory(kind);
        std::istringstream in(file.bytes());
        ASSERT_TRUE(fromMemory.read(in, "plain"));
        EXPECT_EQ(fromMemory.values(), values);
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(compressed ? "compressed" : "plain");
            const std::string path = compressed ? "points-gz.bin" : "points.bin";
            writeBytes(path, file.bytes(), compressed);
            std::ifstream raw(path, std::ios::binary);
            const std::string onDisk((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
            // The compressed file really is gzip, not the plain bytes again.
            ASSERT_GE(onDisk.size(), 2u);
            // Only the compressed file starts with the gzip magic bytes.
            EXPECT_EQ(onDisk.compare(0, 2, "\x1f\x8b") == 0, compressed);
            EXPECT_EQ(onDisk == file.bytes(), !compressed);
            PointFile back(kind);
            // The same readFile call must read both forms; on failure the log shows why.
            ASSERT_TRUE(back.readFile(path)) << readLog();
            EXPECT_EQ(back.count(), 3);
            EXPECT_EQ(back.values(), values);
        }
    }
    // None of the successful reads may write to the log.
    EXPECT_EQ(readLog(), "");
}

TEST(PointFiles, ShortOrOversizedFilesAreRefusedWithOneLine) {
    auto u32 = [](uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
        return s;
    };
    // A voxel file has "VOXP", 12 bytes, a 4-byte count, 12 more bytes, then 16 bytes per point.
    // The cases are: the header alone is too short; count 1 with 15 bytes, one short of a point;
    // count 0 with one stray byte; MaxVoxels+1; a 2-byte orientation file too short for its count;
    // count 2 with 127 of 128 bytes; count 1 with 65 of 64 bytes; and a count above the 1048576
    // limit.
    const std::string voxelHead = "VOXP" + std::string(12, '\x7f');
    const struct {
        PointFile::Kind kind;
        std::string bytes;
        const char* line;
    } cases[] = {
        {PointFile::Voxels, voxelHead, "f: header cut short"},
        {PointFile::Voxels, voxelHead + u32(1) + std::string(12, 0) + std::string(15, 0),
         "f: 1 points announced, fewer present"},
        {PointFile::Voxels, voxelHead + u32(0) + std::string(12, 0) + "x",
         "f: 0 points announced, more present"},
        {PointFile::Voxels, voxelHead + u32(PointFile::MaxVoxels + 1) + std::string(12, 0),
         "f: 4194305 points announced, more than 4194304"},
        {PointFile::Orientations, "\x01\x00", "f: missing record count"},
        {PointFile::Orientations, u32(2) + std::string(127, 0), "f: 2 records announced, fewer present"},
        {PointFile::Orientations, u32(1) + std::string(65, 0), "f: 1 records announced, more present"},
        {PointFile::Orientations, u32(0x80000000u), "f: 2147483648 records announced, more than 1048576"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        openLog();
        PointFile file(c.kind);
        // The reader is loaded with one record beforehand, so a refused read can be shown to leave
        // it in place.
        file.setValues(std::vector<float>(size_t(c.kind == PointFile::Voxels ? 4 : 16), 9.0f));
        std::istringstream in(c.bytes);
        EXPECT_FALSE(file.read(in, "f"));
        // Exactly one line per refusal, prefixed by the name passed to read.
        EXPECT_EQ(readLog(), std::string(c.line) + "\n");
        // What was read before stays.
        EXPECT_EQ(file.count(), 1);
    }
    // An empty file of either kind is a valid one with nothing in it.
    for (PointFile::Kind kind : {PointFile::Voxels, PointFile::Orientations}) {
        openLog();
        PointFile file(kind);
        // The bytes written for an empty PointFile must read back as valid, with no records and
        // nothing logged.
        std::istringstream in(PointFile(kind).bytes());
        EXPECT_TRUE(file.read(in, "f"));
        EXPECT_EQ(file.count(), 0);
        EXPECT_EQ(readLog(), "");
    }
}

// The voxel file's grid (cell counts and size) is the content tool's to
// write and the part's to ignore: read keeps it, so a file read and written
// again comes back byte for byte, and a refused file leaves the grid as it was.
TEST(PointFiles, TheVoxelGridIsKeptByReadAndWrittenBack) {
    openLog();
    PointFile written(PointFile::Voxels);
    PointFile::Grid grid;
    grid.cells[0] = 64;
    grid.cells[1] = 48;
    // Negative values go in too: read keeps whatever grid values the file holds.
    grid.cells[2] = -1;
    grid.cellSize[0] = 0.01f;
    grid.cellSize[1] = 0.02f;
    grid.cellSize[2] = -0.5f;
    written.setGrid(grid);
    written.setValues({1.0f, 2.0f, 3.0f, 4.0f, -1.0f, -2.0f, -3.0f, -4.0f});
    const std::string bytes = written.bytes();

    PointFile read(PointFile::Voxels);
    std::istringstream in(bytes);
    ASSERT_TRUE(read.read(in, "grid"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read.grid().cells[i], grid.cells[i]) << i;
        EXPECT_EQ(read.grid().cellSize[i], grid.cellSize[i]) << i;
    }
    // Writing the read file again must give back the original bytes, grid included.
    EXPECT_EQ(read.bytes(), bytes);

    // Dropping the last byte leaves the second of the two points one byte short.
    std::istringstream cut(bytes.substr(0, bytes.size() - 1));
    PointFile::Grid other;
    other.cells[1] = 7;
    // This grid has only cells[1] set, and the test expects cells[0] to be 0, so a refused read
    // must leave this grid untouched rather than the one it was reading.
    read.setGrid(other);
    EXPECT_FALSE(read.read(cut, "cut"));
    EXPECT_EQ(read.grid().cells[0], 0);
    EXPECT_EQ(read.grid().cells[1], 7);
    EXPECT_EQ(readLog(), "cut: 2 points announced, fewer present\n");
}

}  // namespace
