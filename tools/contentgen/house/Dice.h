#pragma once
#include <cstdint>

namespace qmgen {

// The house's deterministic numbers (the books and folds of its pieces, the
// falls, flicker and drift of its scene): a 32-bit linear congruential
// sequence from a seed, so both files draw the same way bit for bit.
struct Dice {
    uint32_t state;
    // The next number in [0, 1).
    float next() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / 16777216.0f;
    }
    // The next number in [lo, hi).
    float range(float lo, float hi) { return lo + (hi - lo) * next(); }
};

}  // namespace qmgen
