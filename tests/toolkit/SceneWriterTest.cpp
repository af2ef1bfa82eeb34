// The scene writer against the engine's loader: every item kind, light type,
// key shape and behaviour goes out and comes back bit for bit; key times on
// the beat grid survive the seconds round trip; invalid scenes are refused
// before a byte is written; Direction's cameras look where they were aimed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Direction.h"
#include "EnvelopeBuilder.h"
#include "LightwaveSceneLoader.h"
#include "LightwaveSceneWriter.h"
#include "ToolkitTestSupport.h"
#include "loaders/gzstream.h"
#include "scene/Camera.h"
#include "scene/Group.h"
#include "scene/Scene.h"

using ember::Envelope;
using ember::LightwaveSceneLoader;
using ember::Ref;
using ember::SceneItem;
using ember::Vec3;
using qmgen::Direction;
using qmgen::EnvelopeBuilder;
using qmgen::LightwaveItem;
using qmgen::LightwaveSceneWriter;

namespace {

// Degree-to-radian factor. The test converts degrees in double and rounds the result to float,
// then expects the loaded cone and edge angles to match those bits.
constexpr double kDegree = 0.01745329238474369;

// Compares bit patterns rather than values, so 0.0 and -0.0 count as different and an identical
// NaN counts as equal, unlike ==.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A scene with every kind, light type, shape and behaviour.
LightwaveSceneWriter everything() {
    // The tempo of 140 has to match the loader's tempo and the tempo passed to loadedBeat in
    // expectSameEnvelope, or the key times would not line up.
    LightwaveSceneWriter s(140.0f);
    const int cam = s.addCamera("wide");
    s.item(cam).channels[0] = EnvelopeBuilder().key(224.0f, -3.5f).ease().key(240.0f, 4.25f).ease().build();
    s.item(cam).channels[3] =
        EnvelopeBuilder().key(224.0f, 0.1f).tcb(0.25f, -0.5f, 0.75f).key(231.75f, 1.3f).build();
    s.addCamera("close");
    // One light of each of the six types, named "light" plus the type number, so every name is
    // unique.
    const int types[] = {LightwaveSceneWriter::Distant,    LightwaveSceneWriter::Point,
                         LightwaveSceneWriter::Spot,       LightwaveSceneWriter::Linear,
                         LightwaveSceneWriter::Projective, LightwaveSceneWriter::FixedProjective};
    int n = 0;
    for (int t : types) {
        const int l = s.addLight("light" + std::to_string(t), t);
        LightwaveItem& it = s.item(l);
        // Every field depends on n, so two lights swapped on load would fail. shadowType
        // alternates 0 and 1, falloffType cycles 0 to 2, and edgeDegrees takes values such as
        // 4.333… at n = 1 that have no short decimal form.
        it.color = Vec3(0.1f * (n + 1), 0.7f, 1.0f / 3.0f);
        it.intensity = 1.5f + n;
        it.range = 7.25f + n;
        it.coneDegrees = 22.5f + n;
        it.edgeDegrees = 4.0f + n / 3.0f;
        it.shadowType = n % 2;
        it.falloffType = n % 3;
        // Only the Projective light gets an image; the FixedProjective light keeps its default.
        if (t == LightwaveSceneWriter::Projective) it.projImage = "projlight";
        if (t == LightwaveSceneWriter::Point)
            it.intensityEnvelope = EnvelopeBuilder().key(230.0f, 0.5f).key(230.5f, 2.0f).build();
        // Each light sits at a different x and is aimed at the origin.
        s.place(l, Vec3(1.0f + n, 2.0f, -3.0f),
                Direction::aimAngles(Vec3(1.0f + n, 2.0f, -3.0f), Vec3(0, 0, 0)));
        ++n;
    }
    const int root = s.addNull("root");
    s.item(root).pivot = Vec3(0.5f, 0.0f, -0.125f);
    // Two layers of one object file. Layer b is parented to a, and a to root, giving a three-deep
    // chain.
    const int a = s.addObjectLayer("house.lwo", 1);
    s.item(a).parent = root;
    s.item(a).dissolve = EnvelopeBuilder().key(288.0f, 1.0f).key(292.0f, 0.0f, Envelope::Stepped).build();
    const int b = s.addObjectLayer("house.lwo", 2);
    s.item(b).parent = a;
    // The tiny and the repeating-fraction components need every significant digit written out to
    // come back bit for bit.
    s.item(b).pivot = Vec3(1e-7f, 3.0f, 1.0f / 7.0f);
    // One channel per shape, each with its own behaviours.
    const int shapes[] = {Envelope::TCB,    Envelope::Hermite, Envelope::Bezier,
                          Envelope::Linear, Envelope::Stepped, Envelope::Bezier2};
    for (int c = 0; c < 6; ++c) {
        EnvelopeBuilder e;
        e.key(288.0f + c, 0.125f * c, shapes[c])
            .tangents(0.3f, -0.7f)
            .handles(-0.25f, 0.5f, 0.75f, -1.0f / 3.0f);
        e.key(289.5f + c, 2.0f - c, shapes[c])
            .tcb(-0.4f, 0.2f, 1.0f)
            .tangents(-0.1f, 0.9f)
            .handles(-0.5f, 0.1f, 0.2f, 0.3f);
        e.key(291.25f + c, -1.0f, shapes[c]);
        // Pre and post behaviours differ on every channel; for example, c = 4 gives pre 4 and post
        // 1.
        e.behaviors(c % 6, (c + 3) % 6);
        s.item(b).channels[c] = e.build();
    }
    // Channel 6 is beyond the six that cameras carry, so it is only checked on non-camera items.
    s.item(b).channels[6] = EnvelopeBuilder().key(300.0f, 1.0f).key(302.0f, 1.25f).build();
    // A root-level layer with no channels set, checked against the writer's defaults.
    s.addObjectLayer("road_orig.lwo", 4);
    return s;
}

// The loaded envelope has want's keys, with each time as the loader's float
// conversion gives it back, and every other field bit for bit; so its value at
// each key is that key's value exactly, and between keys the curve agrees to
// the precision of the times.
void expectSameEnvelope(const Envelope& want, const Envelope& got, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(want.keyCount(), got.keyCount());
    EXPECT_EQ(want.preBehavior, got.preBehavior);
    EXPECT_EQ(want.postBehavior, got.postBehavior);
    for (const Envelope::Key *k = want.firstKey(), *g = got.firstKey(); k && g; k = k->next, g = g->next) {
        const float loaded = LightwaveSceneWriter::loadedBeat(k->time, 140.0f);
        // The loaded time must equal loadedBeat's float result exactly, and must also lie within
        // one ulp of the beat that was written.
        EXPECT_TRUE(sameBits(loaded, g->time)) << k->time << " " << g->time;
        EXPECT_LE(std::fabs(g->time - k->time), std::fabs(std::nextafter(k->time, 1e9f) - k->time))
            << "one ulp at most";
        EXPECT_TRUE(sameBits(k->value, g->value)) << k->value << " " << g->value;
        EXPECT_EQ(k->shape, g->shape);
        EXPECT_TRUE(sameBits(k->tension, g->tension));
        EXPECT_TRUE(sameBits(k->continuity, g->continuity));
        EXPECT_TRUE(sameBits(k->bias, g->bias));
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(sameBits(k->param[i], g->param[i])) << i;
        // The value at the key's time is the key's value (a stepped key's too).
        EXPECT_TRUE(sameBits(got.evaluate(g->time), want.evaluate(k->time))) << k->time;
        // Samples the midpoint to the next key, or 3.7 beats past the last key so the post
        // behaviour is exercised. The tolerance is relative, 1e-4 times (1 + |value|).
        const float later = k->next ? 0.5f * (k->time + k->next->time) : k->time + 3.7f;
        EXPECT_NEAR(want.evaluate(later), got.evaluate(later),
                    1e-4f * (1.0f + std::fabs(want.evaluate(later))))
            << later;
    }
}

class SceneWriter : public ::testing::Test {
protected:
    // Opening the log before each test means readLog returns only what that test's loader
    // reported.
    void SetUp() override { kittest::openLog(); }
};

TEST_F(SceneWriter, LoaderReadsBackEveryItemBitForBit) {
    const LightwaveSceneWriter want = everything();
    // Both files go through the same checks, one with the plain extension and one with the
    // compressed extension.
    for (const char* file : {"everything.lws", "everything.lwz"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(want.write(file));
        LightwaveSceneLoader loader(140.0f);
        ASSERT_TRUE(loader.open(file)) << kittest::readLog();
        const std::vector<SceneItem>& got = loader.items();
        ASSERT_EQ(got.size(), want.items().size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("item " + std::to_string(i));
            const LightwaveItem& w = want.items()[i];
            const SceneItem& g = got[i];
            EXPECT_EQ(g.kind, w.kind);
            // A camera always loads under the name "Camera", whatever name it was written with.
            EXPECT_EQ(g.name, w.kind == LightwaveItem::Camera ? "Camera" : w.name);
            if (w.kind == LightwaveItem::ObjectLayer) {
                EXPECT_EQ(g.layer, w.layer);
            }
            if (w.parent == -1) {
                EXPECT_EQ(g.parent, nullptr);
            } else {
                // Parent indices must resolve to the item at the same position in the loaded list,
                // so item order is preserved too.
                EXPECT_EQ(g.parent, &got[static_cast<size_t>(w.parent)]);
            }
            if (w.kind == LightwaveItem::ObjectLayer || w.kind == LightwaveItem::Null) {
                EXPECT_TRUE(sameBits(g.pivot.x, w.pivot.x) && sameBits(g.pivot.y, w.pivot.y) &&
                            sameBits(g.pivot.z, w.pivot.z));
                EXPECT_EQ(static_cast<bool>(g.dissolve), static_cast<bool>(w.dissolve));
                if (w.dissolve && g.dissolve) expectSameEnvelope(*w.dissolve, *g.dissolve, "dissolve");
            }
            if (w.kind == LightwaveItem::Light) {
                EXPECT_TRUE(sameBits(g.color.x, w.color.x) && sameBits(g.color.y, w.color.y) &&
                            sameBits(g.color.z, w.color.z));
                EXPECT_EQ(g.lightType, w.lightType);
                EXPECT_EQ(g.projImage, w.projImage);
                EXPECT_EQ(g.shadowType, w.shadowType);
                EXPECT_EQ(g.falloffType, w.falloffType);
                EXPECT_TRUE(sameBits(g.range, w.range));
                EXPECT_TRUE(sameBits(g.coneAngle, static_cast<float>(w.coneDegrees * kDegree)));
                EXPECT_TRUE(sameBits(g.edgeAngle, static_cast<float>(w.edgeDegrees * kDegree)));
                // A light with an intensity envelope is compared by its envelope and not by its
                // constant intensity.
                if (w.intensityEnvelope) {
                    ASSERT_TRUE(g.intensityEnvelope);
                    expectSameEnvelope(*w.intensityEnvelope, *g.intensityEnvelope, "intensity");
                } else {
                    EXPECT_TRUE(sameBits(g.intensity, w.intensity));
                }
            }
            // Cameras carry 6 channels and other items 9. A channel the writer left unset must
            // load as a constant: 1 for channels 6 to 8, 0 for the others.
            const int channels = w.kind == LightwaveItem::Camera ? 6 : 9;
            for (int c = 0; c < channels; ++c) {
                ASSERT_TRUE(g.channels[c]) << "channel " << c;
                const Ref<Envelope> rest = LightwaveSceneWriter::constant(c >= 6 ? 1.0f : 0.0f);
                expectSameEnvelope(w.channels[c] ? *w.channels[c] : *rest, *g.channels[c],
                                   "channel " + std::to_string(c));
            }
        }
    }
    // Nothing the loader had to say about any of it.
    EXPECT_EQ(kittest::readLog(), "");
}

TEST_F(SceneWriter, CompressedFileHoldsThePlainText) {
    const LightwaveSceneWriter s = everything();
    ASSERT_TRUE(s.write("plain.lws"));
    ASSERT_TRUE(s.write("packed.lwz"));
    std::ifstream plain("plain.lws", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(plain)), std::istreambuf_iterator<char>());
    // Decompresses while reading, so the two strings can be compared byte for byte.
    ember::gzifstream packed("packed.lwz");
    const std::string unpacked((std::istreambuf_iterator<char>(packed)), std::istreambuf_iterator<char>());
    EXPECT_EQ(unpacked, text);
    // text() must match what write put in the plain file.
    EXPECT_EQ(text, s.text());
    // The compressed file must be under a quarter of the plain file's size.
    EXPECT_LT(std::filesystem::file_size("packed.lwz"), std::filesystem::file_size("plain.lws") / 4);
}

TEST_F(SceneWriter, BeatsOnTheGridComeBackExactlyOrOneUlpAway) {
    // The loader's own conversion, in float: at 140 BPM most grid beats have an
    // exact seconds value and the rest the neighbouring float; at 120 BPM all.
    const struct {
        float tempo;
        // At 140 BPM at most 65537/7, that is 9362, of the 65537 grid beats may come back one ulp
        // off; at 120 BPM none may.
        int mostMisses;
    } tempos[] = {{140.0f, 65537 / 7}, {120.0f, 0}};
    for (const auto& c : tempos) {
        // Beats per second, computed in float the same way the test expects the loader to compute
        // it.
        const float perSecond = c.tempo * 0.016666668f;
        int misses = 0;
        // k runs from 0 to 65536, covering beats 0 to 1024 in steps of 1/64.
        for (int k = 0; k <= 1024 * 64; ++k) {
            const float beat = k / 64.0f;
            const float back = LightwaveSceneWriter::secondsForBeat(beat, c.tempo) * perSecond;
            // loadedBeat must reproduce this float product exactly, which keeps it usable as the
            // reference in expectSameEnvelope.
            ASSERT_TRUE(sameBits(back, LightwaveSceneWriter::loadedBeat(beat, c.tempo)));
            if (back != beat) {
                ++misses;
                // A miss must be the adjacent float on one side or the other, never further away.
                ASSERT_TRUE(back == std::nextafter(beat, 1e9f) || back == std::nextafter(beat, -1e9f))
                    << beat;
            }
        }
        EXPECT_LE(misses, c.mostMisses) << "tempo " << c.tempo;
    }
    // Off the grid the product is the closest one there is.
    const float odd = 301.123456f, perSecond = 140.0f * 0.016666668f;
    const float s = LightwaveSceneWriter::secondsForBeat(odd, 140.0f);
    EXPECT_LE(std::fabs(s * perSecond - odd), std::fabs(std::nextafter(s, 1e9f) * perSecond - odd));
    EXPECT_LE(std::fabs(s * perSecond - odd), std::fabs(std::nextafter(s, -1e9f) * perSecond - odd));
}

TEST_F(SceneWriter, RefusesWhatTheLoaderWouldMisread) {
    const struct {
        const char* why;
        // Each case spoils a scene that otherwise holds only one camera.
        void (*spoil)(LightwaveSceneWriter&);
    } cases[] = {
        {"keyword in an object file name",
         [](LightwaveSceneWriter& s) { s.addObjectLayer("AddLight.lwo", 1); }},
        {"blank in a null name", [](LightwaveSceneWriter& s) { s.addNull("two words"); }},
        {"empty light name", [](LightwaveSceneWriter& s) { s.addLight("", 1); }},
        {"layer 0", [](LightwaveSceneWriter& s) { s.addObjectLayer("house.lwo", 0); }},
        {"light type 4", [](LightwaveSceneWriter& s) { s.addLight("area", 4); }},
        {"path in a projected image",
         [](LightwaveSceneWriter& s) { s.item(s.addLight("p", 5)).projImage = "images/projlight"; }},
        {"parent out of range", [](LightwaveSceneWriter& s) { s.item(s.addNull("n")).parent = 99; }},
        {"parent loop",
         [](LightwaveSceneWriter& s) {
             // Each null is the other's parent, so the chain never reaches the root.
             const int a = s.addNull("a"), b = s.addNull("b");
             s.item(a).parent = b;
             s.item(b).parent = a;
         }},
        {"empty envelope",
         [](LightwaveSceneWriter& s) { s.item(s.addNull("n")).channels[2] = new Envelope(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        LightwaveSceneWriter s;
        s.addCamera("cam");
        c.spoil(s);
        // A refused scene must produce empty text.
        EXPECT_EQ(s.text(), "");
        // Removing any leftover file first means the exists check sees only this write's result.
        std::filesystem::remove("refused.lwz");
        EXPECT_FALSE(s.write("refused.lwz"));
        EXPECT_FALSE(std::filesystem::exists("refused.lwz"));
    }
}

TEST_F(SceneWriter, DirectedCamerasLookAtTheirTargetsAndCutOnPhrasesAndAccents) {
    LightwaveSceneWriter scene;
    // Directs beats 288 to 356 with an accent at 297. The cuts below expect 304 to count as a
    // phrase start and 305 not to.
    Direction d(scene, 288.0f, 356.0f, {297.0f});
    const int a = d.addCamera("a"), b = d.addCamera("b");
    const Vec3 eyeA(-4, 3, 6), targetA(0, 1, 0), eyeB(1, 1.5f, 3), targetB(0, 1.2f, 0);
    // b swings behind its target, across the heading's wrap at +-pi.
    const Vec3 eyeB2(-1, 1.5f, 3);
    // Each move keys an eye and target pair at a start beat and an end beat.
    d.move(a, 288.0f, {eyeA, targetA}, 304.0f, {eyeA + Vec3(1, 0, 0), targetA});
    d.move(b, 288.0f, {eyeB, targetB}, 320.0f, {eyeB2, targetB});
    EXPECT_TRUE(d.cut(288.0f, a));
    EXPECT_TRUE(d.cut(297.0f, b));   // an accent
    EXPECT_TRUE(d.cut(304.0f, a));   // a phrase start
    EXPECT_FALSE(d.cut(305.0f, b));  // neither
    EXPECT_FALSE(d.cut(356.0f, b));  // past the part
    // Only cameras 0 and 1 exist, so index 7 is refused.
    EXPECT_FALSE(d.cut(320.0f, 7));  // no such camera
    ASSERT_TRUE(d.finish());
    const Ref<Envelope> choice = d.cameraEnvelope();
    // The floor of the choice envelope is the active camera index. Camera a holds until 297, b
    // until 304, and a again through 350.
    for (const auto& [beat, camera] : std::vector<std::pair<float, int>>{
             {288.0f, 0}, {296.99f, 0}, {297.0f, 1}, {303.5f, 1}, {304.0f, 0}, {350.0f, 0}})
        EXPECT_EQ(static_cast<int>(std::floor(choice->evaluate(beat))), camera) << beat;

    ASSERT_TRUE(scene.write("directed.lwz"));
    LightwaveSceneLoader loader(140.0f);
    ASSERT_TRUE(loader.open("directed.lwz"));
    Ref<ember::Group> root(new ember::Group());
    std::vector<Ref<ember::Camera>> cameras;
    ASSERT_TRUE(loader.createCameras(root.get(), cameras, 45.0f, 0.25f, 512.0f));
    ASSERT_EQ(cameras.size(), 2u);
    // Calling update with a beat drives the world transforms that the checks read.
    ember::Scene graph(root.get());
    const struct {
        int camera;
        float beat;
        Vec3 eye, target;
    } checks[] = {{0, 288.0f, eyeA, targetA},
                  {0, 304.0f, eyeA + Vec3(1, 0, 0), targetA},
                  {1, 288.0f, eyeB, targetB},
                  {1, 320.0f, eyeB2, targetB}};
    for (const auto& c : checks) {
        graph.update(c.beat);
        const ember::Mat4& w = cameras[static_cast<size_t>(c.camera)]->transform.world;
        const Vec3 position(w(0, 3), w(1, 3), w(2, 3));
        // The third column, negated, is taken as the camera's forward direction and the second
        // column as its up direction.
        const Vec3 forward = Vec3(-w(0, 2), -w(1, 2), -w(2, 2)).normalized();
        const Vec3 up(w(0, 1), w(1, 1), w(2, 1));
        EXPECT_NEAR((position - c.eye).length(), 0.0f, 1e-4f) << c.beat;
        // A dot product above 0.99999 keeps the view within about a quarter of a degree of the
        // target.
        EXPECT_GT(forward.dot((c.target - c.eye).normalized()), 0.99999f) << c.beat;
        EXPECT_GT(up.y, 0.0f) << "upright at " << c.beat;
    }
    // Halfway through its swing camera b still looks toward -z: its heading
    // took the short way across +-pi instead of turning through +z.
    graph.update(304.0f);
    const ember::Mat4& w = cameras[1]->transform.world;
    EXPECT_LT(Vec3(-w(0, 2), -w(1, 2), -w(2, 2)).z, -0.5f);
}

}  // namespace
