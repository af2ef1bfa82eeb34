#pragma once
// Noise that tiles: every function here repeats with an integer period over
// [0, 1) in u and v, so textures built from it wrap without a seam.
#include <cstdint>

namespace qmgen {

class TileNoise {
public:
    // Gradient noise at (u, v) in [0, 1)^2 with `period` lattice cells per
    // repeat in each direction; roughly in [-1, 1].
    static float gradient(float u, float v, int period, uint32_t seed);
    // The same with periodX cells along u and periodY along v (streaks, grain).
    static float gradient(float u, float v, int periodX, int periodY, uint32_t seed);
    // Sum of octaves of gradient noise, the period doubling and the
    // amplitude multiplied by gain per octave; roughly in [-1, 1].
    static float fbm(float u, float v, int period, int octaves, float gain, uint32_t seed);
    static float fbm(float u, float v, int periodX, int periodY, int octaves, float gain, uint32_t seed);
    // Cellular (Worley) noise: distances, in cells, to the nearest and second
    // nearest feature point of a periodic grid of cells, and the nearest
    // cell's id.
    struct Cells {
        float f1, f2;
        uint32_t id;
    };
    static Cells cells(float u, float v, int period, uint32_t seed);
    // A deterministic hash of three integers to [0, 1).
    static float hash(int32_t x, int32_t y, uint32_t seed);
};

}  // namespace qmgen
