/*
 * The constructor fills 128 gradients at angles k·2π/128 and shuffles the permutation with hash32.
 * noise() picks one gradient for each cell corner through the permutation and blends the four dot
 * products with a quintic fade.
 */
#include "generators/GradientNoise2D.h"

#include <cmath>
#include <utility>

#include "generators/Hash32.h"
#include "generators/LatticeIndex.h"

namespace qm {

namespace {
inline float fade(float t) {
    // 6t⁵ − 15t⁴ + 10t³ maps 0 to 0, 0.5 to 0.5 and 1 to 1, with zero slope at both ends, so cells
    // join smoothly.
    return t * t * t * (10.0f - t * (15.0f - 6.0f * t));
}
}  // namespace

GradientNoise2D::GradientNoise2D() {
    for (int k = 0; k < 128; ++k) {
        const float theta = static_cast<float>(k) * 2.0f * 3.1415927f * 0.0078125f;
        gradients[k][0] = std::cos(theta);
        gradients[k][1] = std::sin(theta);
        permutation[k] = k;
    }
    for (uint32_t k = 1; k < 128; ++k) {
        // Each step swaps slot k with a hashed slot j in 0..k, a shuffle that is the same on every
        // run.
        const uint32_t j = hash32(171717u + k - 1u) % (k + 1u);
        std::swap(permutation[k], permutation[j]);
    }
}

float GradientNoise2D::noise(float x, float y) const {
    const float flx = std::floor(x), fly = std::floor(y);
    const int32_t ix = latticeIndex(flx), iy = latticeIndex(fly);
    const float fx = x - flx, fy = y - fly;
    const int32_t* P = permutation;

    // Masking with 127 wraps every lattice index into the tables, which is what makes the period
    // 128.
    const int32_t a = iy + P[ix & 127];
    const int32_t b = iy + P[(ix + 1) & 127];
    const float* g00 = gradients[P[a & 127]];
    const float* g10 = gradients[P[b & 127]];
    const float* g01 = gradients[P[(a + 1) & 127]];
    const float* g11 = gradients[P[(b + 1) & 127]];
    const float c00 = g00[0] * fx + g00[1] * fy;
    const float c10 = g10[0] * (fx - 1.0f) + g10[1] * fy;
    const float c01 = g01[0] * fx + g01[1] * (fy - 1.0f);
    const float c11 = g11[0] * (fx - 1.0f) + g11[1] * (fy - 1.0f);

    const float u = fade(fx), v = fade(fy);
    // Blends c00 and c10 along x, then c01 and c11, then both results along y.
    return (u * c10 + (1.0f - u) * c00) * (1.0f - v) + v * ((1.0f - u) * c01 + u * c11);
}

}  // namespace qm
