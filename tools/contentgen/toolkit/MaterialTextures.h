#pragma once
// Material texture sets: a diffuse map (RGBA: sRGB albedo, specular level in
// alpha, as "deferred/geometry_dot3" reads it), a specular map (grey, for
// programs that sample "specular" on its own) and a tangent-space normal map
// ("dot3"), all tiling without a seam (built from TileNoise) and meant to be
// mipmapped (the manifest does that for every 2D image).
//
//     Material wood = MaterialTextures::agedWood(512, 7);
//     // Writes wood-diff.png, wood-spec.png and wood-dot3.png.
//     MaterialTextures::write(wood, dataDir + "/textures", "wood");
//     // A part's own set: any recipe, tinted, then written under its name.
//     Material walls = MaterialTextures::tinted(MaterialTextures::plaster(512, 3), 0xc9b79c);
//     MaterialTextures::write(walls, dataDir + "/textures", "house3");
//
// Recipes take the texel size (a power of two) and a seed; one texture repeat
// is meant to cover about one metre (uvScale 1 in Primitives) unless noted.
#include <cstdint>
#include <string>
#include <vector>

#include "Canvas.h"
#include "ImageWriter.h"

namespace qmgen {

struct Material {
    int size = 0;
    std::vector<Rgb> albedo;      // linear light
    std::vector<float> specular;  // 0..1
    std::vector<float> height;    // relative relief, in texels of the normal map's slope
    float bumpStrength = 1.0f;    // slope multiplier when the normal map is made

    explicit Material(int s = 0)
        : size(s), albedo(size_t(s) * s), specular(size_t(s) * s, 0.0f), height(size_t(s) * s, 0.0f) {}
    size_t at(int x, int y) const {
        const int m = size - 1;
        return size_t(y & m) * size + size_t(x & m);
    }
};

// Calls f(x, y, u, v, index) for every texel of m, u and v at texel centres.
template <typename F>
void eachTexel(Material& m, F f) {
    for (int y = 0; y < m.size; ++y)
        for (int x = 0; x < m.size; ++x) f(x, y, (x + 0.5f) / m.size, (y + 0.5f) / m.size, m.at(x, y));
}

class MaterialTextures {
public:
    static Material plaster(int size, uint32_t seed);
    // Damask-like paper: a ground and a motif colour (sRGB hex), aged.
    static Material wallpaper(int size, uint32_t seed, uint32_t ground, uint32_t motif);
    // Four planks across v, grain along u, worn and darkened.
    static Material agedWood(int size, uint32_t seed);
    static Material brushedMetal(int size, uint32_t seed);
    // Mirror-like metal with faint smudges and hairline scratches.
    static Material polishedMetal(int size, uint32_t seed);
    static Material concrete(int size, uint32_t seed);
    // Binder with aggregate stones and a few cracks; one repeat = 2 metres.
    static Material asphalt(int size, uint32_t seed);
    // A plain weave in the given colour (sRGB hex); one repeat = 25 cm.
    static Material cloth(int size, uint32_t seed, uint32_t colour);
    // The voxel cube's face: a panel with a bevelled groove around it and the
    // cube's rounded edges at its borders (to be read clamped); bright gives
    // the pale variant.
    static Material cubePanel(int size, uint32_t seed, bool bright);

    // Multiplies the albedo by a colour (sRGB hex), keeping the structure.
    static Material tinted(const Material& m, uint32_t colour);

    static Image8 diffuseImage(const Material& m);
    static Image8 specularImage(const Material& m);
    static Image8 normalImage(const Material& m);
    // Writes dir/name-diff.png, -spec.png and -dot3.png. False after a line on stderr.
    static bool write(const Material& m, const std::string& dir, const std::string& name);
};

}  // namespace qmgen
