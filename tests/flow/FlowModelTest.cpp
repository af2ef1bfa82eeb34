/*
 * Tests for FlowModel, the state behind the flow part. They cover the beat windows of the eight
 * text systems and the background field, and the curves for advection weight and particle size.
 * They also check how text images and a noise-displaced 256 x 256 grid become particles, how the
 * eight shapes are seeded and reborn, and how the 272-byte parameter tail round-trips. The helpers
 * bytesOf and readTail put the tail behind a BlitEngine block, as the part's file stores it.
 * readTail then calls resetShapeInfo, so shapeInfo and shapeParams reflect the loaded base
 * records.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "generators/GradientNoise2D.h"
#include "generators/Random.h"
#include "loaders/ImageLoader.h"
#include "parts/FlowModel.h"
#include "post/BlitEngine.h"
#include "shared/PartParameters.h"

namespace {

using qm::FlowModel;
using qm::FlowParticle;

// A decoded image as the loader stores it (rows bottom-up) built from rows written top first.
ember::DecodedImage imageFromTopRows(int w, int h, int channels, const std::vector<uint8_t>& topFirst) {
    ember::DecodedImage image;
    image.width = w;
    image.height = h;
    image.channels = channels;
    // The buffer is sized from the input vector, so callers must pass exactly w * h * channels
    // bytes.
    image.pixels = static_cast<uint8_t*>(std::malloc(topFirst.size()));
    const size_t rowBytes = static_cast<size_t>(w) * channels;
    // File row f goes to stored row h - 1 - f. With h = 2, the top row (f = 0) is stored second.
    for (int f = 0; f < h; ++f)
        std::memcpy(image.pixels + (h - 1 - f) * rowBytes, topFirst.data() + f * rowBytes, rowBytes);
    return image;
}

// The expected indexes are listed in ascending order, because the test collects them by counting j
// upward.
struct WindowCase {
    float beat;
    std::vector<int> active;  // text systems inside their window
};

// The cases fit 20-beat windows that open every 16 beats from beat 96. Text 1 opens at 112, text 6
// at 192 and text 7 at 208, so at beat 208 both 6 and 7 are active. Both ends of text 0's window,
// 96 and 116, are inclusive.
TEST(FlowModelWindows, ActiveTextsByBeat) {
    FlowModel model;
    const WindowCase cases[] = {
        {96.0f, {0}},     {104.0f, {0}},    {112.0f, {0, 1}},
        {114.5f, {0, 1}}, {116.0f, {0, 1}}, {std::nextafter(116.0f, 200.0f), {1}},
        {208.0f, {6, 7}}, {223.9f, {7}},
    };
    for (const WindowCase& c : cases) {
        std::vector<int> active;
        for (int j = 0; j < FlowModel::TextCount; ++j)
            if (model.active(j, c.beat)) active.push_back(j);
        EXPECT_EQ(active, c.active) << "beat " << c.beat;
        // The field system stays active at every beat the cases use, including 223.9, where only
        // one text remains.
        EXPECT_TRUE(model.active(FlowModel::FieldSystem, c.beat)) << c.beat;
    }
    // nextafter(96, 0) is the largest float below 96, which shows the window start is inclusive to
    // the last bit.
    EXPECT_FALSE(model.active(0, std::nextafter(96.0f, 0.0f)));
    EXPECT_FALSE(model.active(FlowModel::FieldSystem, 95.9f));
    // Indexes outside the systems report inactive instead of being rejected.
    EXPECT_FALSE(model.active(9, 100.0f));
    EXPECT_FALSE(model.active(-1, 100.0f));
}

TEST(FlowModelWindows, WeightsAndSizesAtTheWindowEdges) {
    FlowModel model;
    // At its first beat a text barely moves and is not yet visible; the field runs at full rate.
    EXPECT_FLOAT_EQ(model.advectionWeight(0, 96.0f), 0.01f);
    EXPECT_FLOAT_EQ(model.sizeFactor(0, 96.0f), 0.0f);
    EXPECT_FLOAT_EQ(model.advectionWeight(FlowModel::FieldSystem, 96.0f), 1.0f);
    EXPECT_FLOAT_EQ(model.sizeFactor(FlowModel::FieldSystem, 96.0f), 1.0f);
    // At the inclusive end: full weight, shrunk to nothing.
    EXPECT_FLOAT_EQ(model.advectionWeight(0, 116.0f), 1.0f);
    EXPECT_FLOAT_EQ(model.sizeFactor(0, 116.0f), 0.0f);
    // Twice the size from 2.5 % of the window to its middle (beats 96.5 to 106 for text 0).
    EXPECT_FLOAT_EQ(model.sizeFactor(0, 96.5f), 2.0f);
    EXPECT_FLOAT_EQ(model.sizeFactor(0, 106.0f), 2.0f);
    // At beat 111, u = 15 / 20 = 0.75, halfway between 0.5 and 1. The shrink curve gives
    // smoothstep(0.5) = 0.5, so the size is 2 * (1 - 0.5) = 1.
    EXPECT_FLOAT_EQ(model.sizeFactor(0, 111.0f), 1.0f);  // smoothstep(0.5) halfway down
    // The weight rises smoothly over the first 30 %: u = 0.15 is halfway.
    EXPECT_FLOAT_EQ(model.advectionWeight(0, 99.0f), 0.01f + 0.99f * 0.5f);
    // Beat 102 is u = 0.3, the end of the rise, where the weight reaches 1.
    EXPECT_FLOAT_EQ(model.advectionWeight(0, 102.0f), 1.0f);
    // The position is (149 - 144) / 20 = 0.25, which puts text 3's window at 144 to 164.
    EXPECT_FLOAT_EQ(model.windowPosition(3, 144.0f + 5.0f), 0.25f);
}

TEST(FlowModelParticles, TextPixelsBecomeParticlesInScanOrderUpright) {
    // Two channels: only the first byte counts; the second is set where the first is zero.
    const int w = 3, h = 2;
    // The pixel pairs are (255,0) (0,9) (1,0) on the top row and (0,7) (40,0) (0,0) on the bottom.
    // Only first bytes 255, 1 and 40 are nonzero, so the nonzero 9 and 7 in the second bytes add
    // nothing.
    const std::vector<uint8_t> top = {
        255, 0, 0,  9, 1, 0,  // file row 0 (top): columns 0 and 2
        0,   7, 40, 0, 0, 0,  // file row 1 (bottom): column 1
    };
    ember::DecodedImage image = imageFromTopRows(w, h, 2, top);
    // Particles come out in stored order: bottom row first, then left to right.
    const std::vector<FlowParticle> p = FlowModel::textParticles(image);
    ASSERT_EQ(p.size(), 3u);
    // The view has y = -4 at the top of the screen: the top file row lands there, so text reads
    // upright. The bottom row comes first, as the loader stores it.
    struct Expect {
        float x, y;
    } expected[] = {{0.0f, 4.0f}, {-6.0f, -4.0f}, {6.0f, -4.0f}};
    // With w = 3, the columns map to x = -6, 0 and 6. With h = 2, the file rows map to y = -4
    // (top) and 4 (bottom).
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(p[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(p[i].y, expected[i].y) << i;
        // Text particles carry 0.00001 in z and w, while field particles carry 0.001.
        EXPECT_FLOAT_EQ(p[i].z, 0.00001f);
        EXPECT_FLOAT_EQ(p[i].w, 0.00001f);
    }
}

TEST(FlowModelParticles, TextGridPositionsAndDegenerateImages) {
    // 5 x 3, every pixel set: column c at -6 + 3c, file row f at -4 + 4f.
    ember::DecodedImage full = imageFromTopRows(5, 3, 1, std::vector<uint8_t>(15, 1));
    // Columns spread over 12 units in w - 1 = 4 steps of 3, and rows over 8 units in 2 steps of 4.
    const std::vector<FlowParticle> p = FlowModel::textParticles(full);
    ASSERT_EQ(p.size(), 15u);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) {
            // r counts stored rows from the bottom, so its file row is 2 - r. Stored row 0
            // therefore lands at y = -4 + 4 * 2 = 4.
            const FlowParticle& q = p[static_cast<size_t>(r * 5 + c)];
            EXPECT_FLOAT_EQ(q.x, -6.0f + 3.0f * c);
            EXPECT_FLOAT_EQ(q.y, -4.0f + 4.0f * (2 - r));
        }
    // With every byte zero, no pixel passes the first-channel test, so no particles are made.
    ember::DecodedImage empty = imageFromTopRows(4, 4, 4, std::vector<uint8_t>(64, 0));
    EXPECT_TRUE(FlowModel::textParticles(empty).empty());
    // A single row or column has no extent to spread over; it sits on the centre line.
    ember::DecodedImage line = imageFromTopRows(1, 1, 1, {200});
    const std::vector<FlowParticle> one = FlowModel::textParticles(line);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FLOAT_EQ(one[0].x, 0.0f);
    EXPECT_FLOAT_EQ(one[0].y, 0.0f);
    // A default-constructed image yields no particles.
    ember::DecodedImage none;
    EXPECT_TRUE(FlowModel::textParticles(none).empty());
}

TEST(FlowModelParticles, TextImagePaths) {
    // Indexes are zero-based but the file numbers are one-based and two digits wide: index 7 gives
    // 08.
    EXPECT_EQ(FlowModel::textImagePath(0), "data/textures/flowtext01.png");
    EXPECT_EQ(FlowModel::textImagePath(7), "data/textures/flowtext08.png");
}

// There are 65536 particles: a 256 x 256 grid, where i / 256 gives a and i % 256 gives b.
TEST(FlowModelParticles, BackgroundFieldFollowsTheNoise) {
    const std::vector<FlowParticle> p = FlowModel::fieldParticles();
    ASSERT_EQ(p.size(), 65536u);
    qm::GradientNoise2D noise;
    for (int i : {0, 1, 255, 256, 4097, 32896, 65535}) {
        const float a = static_cast<float>(i / 256) / 256.0f;
        const float b = static_cast<float>(i % 256) / 256.0f;
        // The grid maps [0, 1) to [-6, 6) in x and [-4, 4) in y. The noise arguments are swapped
        // for y, so the two offsets differ. For i = 32896, a = b = 0.5, so x and y are each 0.5 *
        // noise(0.5, 0.5).
        EXPECT_NEAR(p[static_cast<size_t>(i)].x, 0.5f * noise.noise(a, b) + 12.0f * a - 6.0f, 1e-5) << i;
        EXPECT_NEAR(p[static_cast<size_t>(i)].y, 0.5f * noise.noise(b, a) + 8.0f * b - 4.0f, 1e-5) << i;
        EXPECT_FLOAT_EQ(p[static_cast<size_t>(i)].z, 0.001f);
        EXPECT_FLOAT_EQ(p[static_cast<size_t>(i)].w, 0.001f);
    }
    // Noise vanishes on the lattice: particle 0 sits exactly in the lower-left corner.
    EXPECT_FLOAT_EQ(p[0].x, -6.0f);
    EXPECT_FLOAT_EQ(p[0].y, -4.0f);
}

TEST(FlowModelShapes, FirstShapesFromSeed171717) {
    FlowModel model;
    model.initiateShapes();
    ASSERT_EQ(model.shapes.size(), 8u);
    // This replays initiateShapes' draws for shapes 0 and 1. Each shape draws size, x jitter, y
    // jitter and a gaussian, in that order, from one generator seeded with 171717.
    qm::Random r(171717u);
    for (int k = 0; k < 2; ++k) {
        const float size = 0.5f * r.next() + 1.0f;
        // The base x is 1.5 * (k - 4) + 0.5, for example -5.5 for shape 0, before jitter.
        const float x = 0.5f * r.next() + 1.5f * (k - 4) + 0.5f;
        // Shape 1 scales its y jitter by 2.5 and shape 0 by 1.5. Each starts at least 5 + size,
        // below the bottom of the view.
        const float y = std::fabs(r.next() * (k == 1 ? 2.5f : 1.5f)) + size + 5.0f;
        // The vertical velocity is at most -0.75, so shapes always move toward negative y, up the
        // screen.
        const float vy = 0.75f * (-1.0f - std::fabs(0.5f * r.gaussian(1.0f)));
        const qm::FlowShape& s = model.shapes[static_cast<size_t>(k)];
        EXPECT_FLOAT_EQ(s.size, size) << k;
        EXPECT_FLOAT_EQ(s.x, x) << k;
        EXPECT_FLOAT_EQ(s.y, y) << k;
        EXPECT_FLOAT_EQ(s.previousX, x);
        EXPECT_FLOAT_EQ(s.previousY, y);
        EXPECT_FLOAT_EQ(s.velocityX, 0.0f);
        EXPECT_FLOAT_EQ(s.velocityY, vy) << k;
        EXPECT_EQ(s.cell, 0);
    }
    // Even shapes start on glyph 0, and odd shape k starts on glyph 8 + k.
    const int glyphs[8] = {0, 9, 0, 11, 0, 13, 0, 15};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(model.shapes[static_cast<size_t>(k)].glyph, glyphs[k]) << k;
        EXPECT_GT(model.shapes[static_cast<size_t>(k)].y, 5.0f + model.shapes[static_cast<size_t>(k)].size);
    }
    // The glyphs sit in a 4 x 4 atlas of 0.25-wide cells. Glyph g has u = 0.25 * (g % 4) and v =
    // 0.75 - 0.25 * (g / 4), so glyph 0 is at (0, 0.75) and glyph 15 at (0.75, 0).
    ASSERT_EQ(model.glyphOffsets.size(), 32u);
    for (int g = 0; g < 16; ++g) {
        EXPECT_FLOAT_EQ(model.glyphOffsets[static_cast<size_t>(2 * g)], 0.25f * (g % 4)) << g;
        EXPECT_FLOAT_EQ(model.glyphOffsets[static_cast<size_t>(2 * g + 1)], 0.75f - 0.25f * (g / 4)) << g;
    }
    EXPECT_FLOAT_EQ(model.uvSize[0], 0.25f);
    EXPECT_FLOAT_EQ(model.uvSize[1], 0.25f);
}

TEST(FlowModelShapes, StepAndShapeUniforms) {
    FlowModel model;
    model.initiateShapes();
    // Only the radius z and w of the base records matter here. Shape 2 is even and shape 3 is odd.
    model.baseShapeInfo[2] = {0.0f, 0.0f, 0.9f, 0.6f};
    model.baseShapeInfo[3] = {0.0f, 0.0f, 1.1f, 0.4f};
    const qm::FlowShape before = model.shapes[2];
    const float beat = 100.25f, dt = 0.02f;
    model.updateShapes(beat, dt);
    const qm::FlowShape& s = model.shapes[2];
    EXPECT_FLOAT_EQ(s.previousX, before.x);
    EXPECT_FLOAT_EQ(s.previousY, before.y);
    // The step is explicit Euler: y moves by dt * velocityY. x stays put because velocityX is
    // zero. The previous position is the position before the step.
    EXPECT_FLOAT_EQ(s.y, before.y + dt * before.velocityY);
    EXPECT_FLOAT_EQ(s.x, before.x);
    // The wobble is computed from the position after the step. It is added to x in shapeInfo and
    // negated in shapeParams.x.
    const float wobble = 0.5f * std::sin((s.x + s.y) * 0.125f) * std::sin(s.y * 0.34f + beat);
    EXPECT_FLOAT_EQ(model.shapeInfo[2].x, s.x + wobble);
    EXPECT_FLOAT_EQ(model.shapeInfo[2].y, s.y);
    // Even shapes pulse their radius by 0.1 * sin((0.25 + beat) * 3.1415). At beat 100.25 the sine
    // is close to 1, giving a radius of about 1.0.
    EXPECT_FLOAT_EQ(model.shapeInfo[2].z, 0.9f + 0.1f * std::sin((0.25f + beat) * 3.1415f));
    EXPECT_FLOAT_EQ(model.shapeInfo[2].w, 0.6f);
    EXPECT_FLOAT_EQ(model.shapeInfo[3].z, 1.1f);  // odd shapes keep their radius
    EXPECT_FLOAT_EQ(model.shapeParams[2].x, -wobble);
    EXPECT_FLOAT_EQ(model.shapeParams[2].y, 0.0f);
    EXPECT_FLOAT_EQ(model.shapeParams[2].z, 0.0f);
    EXPECT_FLOAT_EQ(model.shapeParams[2].w, 0.0f);
}

TEST(FlowModelShapes, RebirthKeepsXAndPreviousPositionAndAdvancesCellAndGlyph) {
    FlowModel model;
    model.initiateShapes();
    struct Setup {
        int index;
        int glyph;
        int cell;
        int expectedGlyph;
        int expectedCell;
    } setups[] = {{0, 7, 5, 0, 0}, {1, 15, 2, 8, 3}, {4, 3, 0, 4, 1}, {5, 13, 4, 14, 5}};
    // Glyphs cycle within each parity's range: 7 wraps to 0 for even shapes, and 15 wraps to 8 for
    // odd ones. The cell counts up, and 5 wraps to 0.
    for (const Setup& c : setups) {
        qm::FlowShape& s = model.shapes[static_cast<size_t>(c.index)];
        s.glyph = c.glyph;
        s.cell = c.cell;
        s.x = 1.25f + c.index;
        // The shape starts just past -5 - size. The step moves it further along its negative
        // velocity, so rebirth triggers.
        s.y = -5.0f - s.size - 0.001f;  // beyond the top edge once moved
    }
    std::vector<qm::FlowShape> before = model.shapes;
    const float beat = 150.5f;
    model.updateShapes(beat, 0.01f);

    // The rebirth generator is seeded with the bit pattern of the beat float. Reborn shapes draw
    // from it in index order, two values each: size, then a gaussian for velocity.
    uint32_t seed;
    std::memcpy(&seed, &beat, 4);
    qm::Random r(seed);
    for (const Setup& c : setups) {
        const qm::FlowShape& b = before[static_cast<size_t>(c.index)];
        const qm::FlowShape& s = model.shapes[static_cast<size_t>(c.index)];
        const float size = 0.5f * r.next() + 1.0f;
        const float vy = 0.75f * (-1.0f - std::fabs(0.5f * r.gaussian(1.0f)));
        // Rebirth keeps x. It records the pre-rebirth position as the previous position and
        // restarts y at size + 5.
        EXPECT_FLOAT_EQ(s.x, b.x) << c.index;
        EXPECT_FLOAT_EQ(s.previousX, b.x) << c.index;
        EXPECT_FLOAT_EQ(s.previousY, b.y) << c.index;
        EXPECT_FLOAT_EQ(s.size, size) << c.index;
        EXPECT_FLOAT_EQ(s.y, size + 5.0f) << c.index;
        EXPECT_FLOAT_EQ(s.velocityX, 0.0f);
        EXPECT_FLOAT_EQ(s.velocityY, vy) << c.index;
        EXPECT_EQ(s.glyph, c.expectedGlyph) << c.index;
        EXPECT_EQ(s.cell, c.expectedCell) << c.index;
    }
}

TEST(FlowModelShapes, SameBeatGivesTheSameRebirthDraws) {
    auto reborn = [](float beat) {
        FlowModel model;
        model.initiateShapes();
        // Setting y to -20 puts every shape past the top edge. With dt = 0, the rebirth draws are
        // the only change.
        for (qm::FlowShape& s : model.shapes) s.y = -20.0f;
        model.updateShapes(beat, 0.0f);
        return model.shapes;
    };
    // 170.125 has a different bit pattern from 170, so it seeds a different generator.
    const std::vector<qm::FlowShape> a = reborn(170.0f), b = reborn(170.0f), c = reborn(170.125f);
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(qm::FlowShape)), 0);
    EXPECT_NE(std::memcmp(a.data(), c.data(), a.size() * sizeof(qm::FlowShape)), 0);
}

// The tail as the part's parameter file stores it: the bytes after the composite's block.
std::string bytesOf(FlowModel model) {
    // The model is taken by value, so declareTail binds to a copy.
    qm::PartParameters list;
    model.declareTail(list);
    // A fresh engine writes the composite block that precedes the tail. The block is cut off by
    // its fixed size before returning.
    ember::Ref<ember::BlitEngine> blit(new ember::BlitEngine());
    blit->createOfflineEffects();
    std::ostringstream out;
    EXPECT_TRUE(list.save(out, *blit));
    return out.str().substr(ember::BlitEngine::BlockSize);
}

// Reads a composite block followed by tail into model, as the part's load does.
void readTail(FlowModel& model, const std::string& tail) {
    // The composite block is written by the engine itself. The tail is appended, giving the same
    // layout the part loads.
    qm::PartParameters list;
    model.declareTail(list);
    ember::Ref<ember::BlitEngine> blit(new ember::BlitEngine());
    blit->createOfflineEffects();
    std::ostringstream head;
    ASSERT_TRUE(blit->write(head));
    std::istringstream in(head.str() + tail);
    // A short tail is no error: what is missing keeps its value.
    ASSERT_TRUE(list.load(in, *blit));
    // This brings the working shapeInfo and shapeParams in line with the loaded base records, as
    // the checks after loading expect.
    model.resetShapeInfo();
}

// The tail is 272 bytes. Eight shapes each store a 16-byte base info record followed by a 16-byte
// params record, for 256 bytes. Four 4-byte floats follow, with deltaX first.
TEST(FlowModelTail, RoundTripOf272Bytes) {
    FlowModel written;
    for (int i = 0; i < 8; ++i) {
        written.baseShapeInfo[i] = {0.5f * i, -1.0f, 0.8f + 0.05f * i, 0.25f * i};
        written.baseShapeParams[i] = {1.0f, 2.0f, 3.0f, static_cast<float>(i)};
    }
    written.deltaX = 0.07f;
    written.envelope = 0.3f;
    written.noiseLengthScale = 0.4f;
    written.noiseGain = 0.5f;
    const std::string bytes = bytesOf(written);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(FlowModel::TailBytes));
    // Little-endian floats: deltaX at 256.
    float deltaX;
    const unsigned char* d = reinterpret_cast<const unsigned char*>(bytes.data()) + 256;
    // The bytes are assembled little-endian by hand, so the check does not depend on the host's
    // byte order.
    const uint32_t bits = d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<uint32_t>(d[3]) << 24);
    std::memcpy(&deltaX, &bits, 4);
    EXPECT_FLOAT_EQ(deltaX, 0.07f);

    FlowModel read;
    readTail(read, bytes);
    // Saving the loaded model reproduces the written bytes exactly.
    EXPECT_EQ(bytesOf(read), bytes);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(read.shapeInfo[i].z, written.baseShapeInfo[i].z);
        EXPECT_FLOAT_EQ(read.shapeInfo[i].w, written.baseShapeInfo[i].w);
    }
}

TEST(FlowModelTail, ShortTailsKeepDefaults) {
    const FlowModel defaults;
    EXPECT_FLOAT_EQ(defaults.deltaX, 0.1f);
    EXPECT_FLOAT_EQ(defaults.envelope, 0.17f);
    EXPECT_FLOAT_EQ(defaults.noiseLengthScale, 0.1f);
    EXPECT_FLOAT_EQ(defaults.noiseGain, 0.1f);
    EXPECT_FLOAT_EQ(defaults.baseShapeInfo[5].z, 0.1f);
    EXPECT_FLOAT_EQ(defaults.baseShapeInfo[5].w, 1.0f);
    EXPECT_FLOAT_EQ(defaults.shapeParams[5].w, 1.0f);

    // The file ends right after its envelope block.
    FlowModel none;
    // An empty tail loads successfully, and every field keeps its default.
    readTail(none, "");
    EXPECT_EQ(bytesOf(none), bytesOf(defaults));

    // 20 bytes: the first base record and one float of the first shape parameters.
    FlowModel full;
    full.baseShapeInfo[0] = {9.0f, 8.0f, 7.0f, 6.0f};
    full.baseShapeParams[0] = {5.0f, 4.0f, 3.0f, 2.0f};
    // The first 20 bytes hold all of base record 0 plus the x of base params 0. This shows the two
    // records alternate per shape.
    const std::string bytes = bytesOf(full).substr(0, 20);
    FlowModel partial;
    readTail(partial, bytes);
    EXPECT_FLOAT_EQ(partial.baseShapeInfo[0].z, 7.0f);
    EXPECT_FLOAT_EQ(partial.shapeInfo[0].x, 9.0f);
    EXPECT_FLOAT_EQ(partial.shapeParams[0].x, 5.0f);
    // The unread y and w of the params keep their defaults, 0 and 1.
    EXPECT_FLOAT_EQ(partial.shapeParams[0].y, 0.0f);
    EXPECT_FLOAT_EQ(partial.shapeParams[0].w, 1.0f);
    // Shape 1's record and deltaX lie beyond byte 20, so they keep their defaults.
    EXPECT_FLOAT_EQ(partial.baseShapeInfo[1].z, 0.1f);
    EXPECT_FLOAT_EQ(partial.deltaX, 0.1f);
}

}  // namespace
