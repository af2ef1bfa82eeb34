/*
 * Holds the CPU side of the Flow part. It turns text images and a noise grid into initial
 * particles, assigns each system a beat window and derives advection weights and sprite sizes from
 * the window position, moves eight drifting shapes and respawns them, and declares the parameter
 * tail. The shape uniforms (shapeInfo, shapeParams) are recomputed by updateShapes from shapes and
 * the base arrays, and resetShapeInfo copies the base arrays back after a load. initiateShapes
 * must run before updateShapes has any shapes to move.
 */
#include "parts/FlowModel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "generators/GradientNoise2D.h"
#include "generators/Random.h"
#include "loaders/ImageLoader.h"
#include "loaders/PNGLoader.h"
#include "shared/PartParameters.h"

namespace qm {

// The credits atlas is 3 columns by 2 rows, and creditsUvScale is one cell's size; cell c uses
// column c % 3 and row c / 3.
const float FlowModel::creditsOffsets[6][2] = {{0.0f, 0.5f}, {1.0f / 3.0f, 0.5f}, {2.0f / 3.0f, 0.5f},
                                               {0.0f, 1.0f}, {1.0f / 3.0f, 1.0f}, {2.0f / 3.0f, 1.0f}};
const float FlowModel::creditsUvScale[2] = {1.0f / 3.0f, 0.5f};

namespace {

// The depths are stored in both z and w of every particle.
constexpr float kTextDepth = 0.00001f;
constexpr float kFieldDepth = 0.001f;
// A fixed seed, so the shapes start at the same places on every run.
constexpr uint32_t kShapeSeed = 171717u;

// Both rebirth and set-up draw a new size and a rising speed the same way.
float drawSize(Random& random) {
    // A size in [0.5, 1.5), since next() lies in [-1, 1).
    return 0.5f * random.next() + 1.0f;
}

float drawRisingSpeed(Random& random) {
    // Always -1 or below, so y decreases toward the edge where shapes are respawned.
    return -1.0f - std::fabs(0.5f * random.gaussian(1.0f));
}

// Maps index i of n onto -1 ... 1; a single sample sits at the centre.
float unitCoordinate(int32_t i, int32_t n) {
    if (n <= 1) return 0.0f;
    // For example, n = 5 maps i = 0 to -1, i = 2 to 0 and i = 4 to 1.
    return 2.0f * static_cast<float>(i) / static_cast<float>(n - 1) - 1.0f;
}

}  // namespace

float FlowModel::linstep(float a, float b, float x) {
    const float t = (x - a) / (b - a);
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

float FlowModel::smoothstep(float x) {
    return x * x * (3.0f - 2.0f * x);
}

std::vector<FlowParticle> FlowModel::textParticles(const ember::DecodedImage& image) {
    std::vector<FlowParticle> particles;
    // An image without pixels or with a zero dimension yields no particles.
    if (!image.pixels || image.width <= 0 || image.height <= 0 || image.channels <= 0) return particles;
    const int32_t w = image.width;
    const int32_t h = image.height;
    const size_t rowBytes = image.rowBytes();
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* row = image.pixels + static_cast<size_t>(r) * rowBytes;
        for (int32_t c = 0; c < w; ++c) {
            // Only the first channel is tested; any non-zero value there makes a particle.
            if (row[static_cast<size_t>(c) * image.channels] == 0) continue;
            FlowParticle p;
            p.x = 6.0f * unitCoordinate(c, w);
            // The row is flipped, so image row 0 lands at y = +4.
            p.y = 4.0f * unitCoordinate(h - 1 - r, h);
            p.z = kTextDepth;
            p.w = kTextDepth;
            particles.push_back(p);
        }
    }
    return particles;
}

bool FlowModel::loadTextParticles(const std::string& path, std::vector<FlowParticle>& out) {
    ember::Ref<ember::PNGLoader> loader(new ember::PNGLoader());
    ember::DecodedImage image;
    if (!loader->readImage(path, image)) return false;
    out = textParticles(image);
    return true;
}

std::string FlowModel::textImagePath(int32_t k) {
    char name[64];
    // k counts from 0 and the files from 1, so k = 0 gives "flowtext01.png".
    std::snprintf(name, sizeof name, "data/textures/flowtext%02d.png", static_cast<int>(k + 1));
    return name;
}

std::vector<FlowParticle> FlowModel::fieldParticles() {
    GradientNoise2D noise;
    std::vector<FlowParticle> particles(FieldParticles);
    for (int32_t i = 0; i < FieldParticles; ++i) {
        // The grid has 256 columns. For example, i = 257 gives a = 1/256 and b = 1/256.
        const float a = static_cast<float>(i >> 8) / 256.0f;
        const float b = static_cast<float>(i & 255) / 256.0f;
        FlowParticle& p = particles[static_cast<size_t>(i)];
        // Spreads the grid over a 12 x 8 rectangle centred on the origin, each point jittered by
        // half a noise sample.
        p.x = 0.5f * noise.noise(a, b) + 12.0f * (a - 0.5f);
        p.y = 0.5f * noise.noise(b, a) + 8.0f * (b - 0.5f);
        p.z = kFieldDepth;
        p.w = kFieldDepth;
    }
    return particles;
}

FlowModel::FlowModel() {
    for (int32_t k = 0; k < TextCount; ++k) {
        // Text k is active from beat 96 + 16k to 116 + 16k (k = 7 gives 208 to 228), so
        // consecutive lines overlap by 4 beats.
        windows[k].start = 96.0f + 16.0f * static_cast<float>(k);
        windows[k].end = 116.0f + 16.0f * static_cast<float>(k);
    }
    windows[FieldSystem].start = 96.0f;
    windows[FieldSystem].end = 1024.0f;
    for (int32_t i = 0; i < ShapeCount; ++i) {
        // Each shape starts with a radius of 0.1 and w = 1 until the tail overrides the base
        // values.
        baseShapeInfo[i] = {0.0f, 0.0f, 0.1f, 1.0f};
        shapeInfo[i] = baseShapeInfo[i];
        baseShapeParams[i] = {0.0f, 0.0f, 0.0f, 1.0f};
        shapeParams[i] = baseShapeParams[i];
    }
}

void FlowModel::initiateShapes() {
    Random random(kShapeSeed);
    shapes.assign(ShapeCount, FlowShape());
    for (int32_t k = 0; k < ShapeCount; ++k) {
        FlowShape& s = shapes[static_cast<size_t>(k)];
        const bool odd = (k & 1) != 0;
        s.size = drawSize(random);
        // Odd shapes start at glyph k + 8, so k = 1 gives 9. Even shapes start at glyph 0.
        s.glyph = odd ? k + 8 : 0;
        s.cell = 0;
        // Shapes are spaced 1.5 apart with jitter in [-0.5, 0.5). k = 0 lands in [-6, -5) and k =
        // 7 in [4.5, 5.5).
        s.x = 0.5f * random.next() + (1.5f * static_cast<float>(k - 4) + 0.5f);
        // Every shape starts at y of at least size + 5, beyond the y = 4 edge, and enters as y
        // decreases.
        s.y = std::fabs(random.next() * (odd ? 2.5f : 1.5f)) + s.size + 5.0f;
        s.previousX = s.x;
        s.previousY = s.y;
        s.velocityX = 0.0f;
        s.velocityY = 0.75f * drawRisingSpeed(random);
    }
    uvSize[0] = 0.25f;
    uvSize[1] = 0.25f;
    glyphOffsets.clear();
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t col = 0; col < 4; ++col) {
            glyphOffsets.push_back(0.25f * static_cast<float>(col));
            // The glyph atlas is 4 x 4 cells of 0.25; row 0 sits at v = 0.75, so rows run
            // downward.
            glyphOffsets.push_back(0.75f - 0.25f * static_cast<float>(row));
        }
}

void FlowModel::updateShapes(float beat, float dt) {
    uint32_t seed;
    // Seeds from the bits of beat, so a given beat always yields the same respawn draws.
    std::memcpy(&seed, &beat, sizeof seed);
    Random random(seed);
    for (size_t k = 0; k < shapes.size(); ++k) {
        FlowShape& s = shapes[k];
        s.previousX = s.x;
        s.previousY = s.y;
        s.x += dt * s.velocityX;
        s.y += dt * s.velocityY;
        // Once a shape has passed y = -5 - size, it is respawned at size + 5 with a new size and
        // speed.
        if (s.y < -5.0f - s.size) {
            s.size = drawSize(random);
            s.y = s.size + 5.0f;
            s.velocityX = 0.0f;
            s.velocityY = drawRisingSpeed(random);
            s.velocityX *= 0.75f;
            s.velocityY *= 0.75f;
            s.cell = (s.cell + 1) % 6;
            // Glyphs cycle through 0..7 for even shapes and 8..15 for odd ones. For example, 15
            // gives (15 + 1) % 8 = 0, then 8.
            const int32_t next = (s.glyph + 1) % 8;
            s.glyph = (k & 1) ? next + 8 : next;
        }
    }
    for (int32_t i = 0; i < ShapeCount && i < static_cast<int32_t>(shapes.size()); ++i) {
        const float x = shapes[static_cast<size_t>(i)].x;
        const float y = shapes[static_cast<size_t>(i)].y;
        const float radius =
            (i & 1) ? baseShapeInfo[i].z
                    : baseShapeInfo[i].z + 0.1f * std::sin((0.125f * static_cast<float>(i) + beat) * 3.1415f);
        shapeInfo[i] = {x + 0.5f * std::sin((x + y) * 0.125f) * std::sin(y * 0.34f + beat), y, radius,
                        baseShapeInfo[i].w};
        // Holds the wobble offset from the shape's true position to its displayed centre.
        shapeParams[i] = {x - shapeInfo[i].x, y - shapeInfo[i].y, 0.0f, 0.0f};
    }
}

bool FlowModel::active(int32_t j, float beat) const {
    if (j < 0 || j >= SystemCount) return false;
    // Both window ends are inclusive.
    return windows[j].start <= beat && beat <= windows[j].end;
}

float FlowModel::windowPosition(int32_t j, float beat) const {
    if (j < 0 || j >= SystemCount) return 0.0f;
    // Gives 0 at the window start and 1 at its end; it is not clamped outside the window.
    return (beat - windows[j].start) / (windows[j].end - windows[j].start);
}

float FlowModel::advectionWeight(int32_t j, float beat) const {
    if (j == FieldSystem) return 1.0f;
    // Weight 0.01 at the window start and 1 from position 0.3 on. For example, position 0.15 gives
    // 0.01 + 0.99 * 0.5 = 0.505.
    return 0.01f + 0.99f * smoothstep(linstep(0.0f, 0.3f, windowPosition(j, beat)));
}

float FlowModel::sizeFactor(int32_t j, float beat) const {
    if (j == FieldSystem) return 1.0f;
    const float u = windowPosition(j, beat);
    const float a = linstep(0.0f, 0.025f, u);
    const float c = linstep(0.5f, 1.0f, u);
    // Rises to 2 over the first 2.5% of the window and falls back to 0 over its second half.
    return 2.0f * (smoothstep(a) - smoothstep(c));
}

void FlowModel::declareTail(PartParameters& list) {
    static const char* const kBase[ShapeCount] = {"shape0.base", "shape1.base", "shape2.base", "shape3.base",
                                                  "shape4.base", "shape5.base", "shape6.base", "shape7.base"};
    static const char* const kParams[ShapeCount] = {"shape0.params", "shape1.params", "shape2.params",
                                                    "shape3.params", "shape4.params", "shape5.params",
                                                    "shape6.params", "shape7.params"};
    // The order fixes the tail layout: per shape, 4 base floats then 4 params floats, then four
    // scalars, for (8 * 8 + 4) * 4 = 272 bytes.
    for (int32_t i = 0; i < ShapeCount; ++i)
        list.floats(kBase[i], &baseShapeInfo[i].x, 4).floats(kParams[i], &baseShapeParams[i].x, 4);
    list.floats("deltaX", &deltaX, 1)
        .floats("envelope", &envelope, 1)
        .floats("noiseLengthScale", &noiseLengthScale, 1)
        .floats("noiseGain", &noiseGain, 1);
}

void FlowModel::resetShapeInfo() {
    // Undoes updateShapes' changes to the uniforms, returning them to the base values.
    for (int32_t i = 0; i < ShapeCount; ++i) {
        shapeInfo[i] = baseShapeInfo[i];
        shapeParams[i] = baseShapeParams[i];
    }
}

}  // namespace qm
