/*
 * Builds lattice noise whose cell coordinates are wrapped modulo an integer period before hashing,
 * so u and v over [0, 1) repeat without a seam. gradient blends hashed unit gradients at the four
 * corners of a cell. fbm sums gradient octaves whose periods double, and each is still a whole
 * number of cells, so the sum tiles too. cells searches the 3 x 3 block of cells around the point
 * for the nearest two feature points.
 */
#include "TileNoise.h"

#include <cmath>

#include "Canvas.h"

namespace qmgen {

namespace {

// C++ % keeps the sign of i, so negatives are shifted up: wrap(-1, 4) gives -1 + 4 = 3. period
// must be nonzero.
int wrap(int i, int period) {
    const int m = i % period;
    return m < 0 ? m + period : m;
}

// Computes 6t^5 - 15t^4 + 10t^3, which is 0 at t = 0, 1 at t = 1 and 0.5 at t = 0.5, with flat
// slopes at both ends.
float fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

}  // namespace

float TileNoise::hash(int32_t x, int32_t y, uint32_t seed) {
    return hash01(uint32_t(x), uint32_t(y), seed);
}

float TileNoise::gradient(float u, float v, int period, uint32_t seed) {
    return gradient(u, v, period, period, seed);
}

float TileNoise::gradient(float u, float v, int periodX, int periodY, uint32_t seed) {
    const float x = u * float(periodX), y = v * float(periodY);
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float dx = x - fx, dy = y - fy;
    auto corner = [&](int cx, int cy, float ox, float oy) {
        const uint32_t h = hash32(uint32_t(wrap(ix + cx, periodX)), uint32_t(wrap(iy + cy, periodY)), seed);
        // The top 24 bits of the hash, divided by 2^24 and scaled by 2π, give a gradient angle in
        // [0, 2π).
        const float a = float(h >> 8) * (6.2831853f / 16777216.0f);
        return std::cos(a) * ox + std::sin(a) * oy;
    };
    const float n00 = corner(0, 0, dx, dy), n10 = corner(1, 0, dx - 1, dy);
    const float n01 = corner(0, 1, dx, dy - 1), n11 = corner(1, 1, dx - 1, dy - 1);
    const float sx = fade(dx), sy = fade(dy);
    const float a = n00 + (n10 - n00) * sx, b = n01 + (n11 - n01) * sx;
    // The √2 factor stretches the blended result towards the [-1, 1] range the header states.
    return 1.41421356f * (a + (b - a) * sy);
}

float TileNoise::fbm(float u, float v, int period, int octaves, float gain, uint32_t seed) {
    return fbm(u, v, period, period, octaves, gain, seed);
}

float TileNoise::fbm(float u, float v, int periodX, int periodY, int octaves, float gain, uint32_t seed) {
    float sum = 0.0f, amplitude = 1.0f, norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        // Offsetting the seed by 101 per octave gives each octave its own lattice.
        sum += amplitude * gradient(u, v, periodX << o, periodY << o, seed + uint32_t(o) * 101u);
        norm += amplitude;
        amplitude *= gain;
    }
    // With zero octaves, norm stays 0 and the result is 0.
    return norm > 0.0f ? sum / norm : 0.0f;
}

TileNoise::Cells TileNoise::cells(float u, float v, int period, uint32_t seed) {
    const float x = u * float(period), y = v * float(period);
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    Cells c{1e9f, 1e9f, 0};
    for (int oy = -1; oy <= 1; ++oy)
        for (int ox = -1; ox <= 1; ++ox) {
            const int cx = wrap(ix + ox, period), cy = wrap(iy + oy, period);
            // Feature points sit at the unwrapped cell position, which keeps distances continuous.
            // Their offsets are hashed from the wrapped cell, so points near u = 1 match those
            // near u = 0.
            const float px = float(ix + ox) + hash(cx, cy, seed),
                        py = float(iy + oy) + hash(cx, cy, seed + 7u);
            const float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            // When a nearer point is found, the old nearest moves into f2. The large starting
            // values are replaced by the first candidates.
            if (d < c.f1) {
                c.f2 = c.f1;
                c.f1 = d;
                c.id = hash32(uint32_t(cx), uint32_t(cy), seed + 13u);
            } else if (d < c.f2) {
                c.f2 = d;
            }
        }
    return c;
}

}  // namespace qmgen
