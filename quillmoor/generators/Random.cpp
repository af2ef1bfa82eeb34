/*
 * Implements the seeded generator: each draw multiplies the state by 16807, wrapping modulo 2^32,
 * and turns the state's upper bits into a float. gaussian builds on next.
 */
#include "generators/Random.h"

#include <cmath>
#include <cstring>

namespace qm {

float Random::next() {
    state *= 16807u;
    const uint32_t bits = (state >> 9) | 0x40000000u;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value - 3.0f;
}

float Random::nextUnit() {
    state *= 16807u;
    return static_cast<float>(state >> 8) / 16777216.0f;
}

float Random::gaussian(float deviation) {
    float a, b, s;
    do {
        a = next();
        b = next();
        s = a * a + b * b;
    } while (s > 1.0f || s == 0.0f);
    // s lies in (0, 1], so the log is at most zero and the square root is real; only a is scaled,
    // and b serves just to accept the pair.
    return std::sqrt(-2.0f * std::log(s) / s) * a * deviation;
}

}  // namespace qm
