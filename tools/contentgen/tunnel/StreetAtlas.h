#pragma once
// The Tunnel street's texture atlas "street" (street-diff, -spec, -dot3): a
// 4 x 4 grid of 512-texel tiles, each a material that tiles on its own, so
// every building, car and piece of street furniture finds its finish in one
// texture set under one material. Tile t sits in column t % 4 and row t / 4
// counted from the bottom (v = 0).
//
// A vertex names its tile in its texture coordinate: u carries the tile
// times TileStride on top of its own coordinate, which stays within half a
// stride of zero; "marrow/street" takes the tile back out and wraps the
// coordinate inside the tile, so the tile repeats over a wall like a texture
// of its own.
#include <cstdint>
#include <string>

#include "core/Math.h"

namespace qmgen {

struct MeshSurface;

class StreetAtlas {
public:
    enum Tile : int {
        BrickRed = 0,
        BrickSooty,
        RenderCream,
        RenderSlate,
        Stone,
        Concrete,
        GlassDark,
        GlassLit,
        ShopLit,
        Door,
        Iron,
        Asphalt,
        Paving,
        PaintRed,
        PaintTeal,
        Signboard,
        TileCount
    };
    static constexpr int Grid = 4;
    static constexpr int TileSize = 512;
    static constexpr float TileStride = 256.0f;

    // The names on the Signboard tile's bands, from the top; SignBands
    // counts them.
    enum ShopName : int {
        Pharmacy = 0,
        Hotel,
        Laundry,
        Tobacconist,
        Bakery,
        Cafe,
        Hardware,
        Watchmaker,
        SignBands
    };
    // Half the width of the plain strip about a band's seam, in tile widths.
    static constexpr float SignPlain = 0.12f;
    // Where band b of the Signboard tile lies in v: its bottom (its top is a
    // band's height, 1 / SignBands, above).
    static float signBandBottom(ShopName b) { return 1.0f - float(b + 1) / float(SignBands); }

    // A tile's texture coordinate: uv with the tile put into u.
    static ember::Vec2 encode(Tile tile, const ember::Vec2& uv);
    // Every vertex of s moved into tile, its coordinates first shifted by
    // whole repeats so the smallest lies in [0, 1).
    static void assign(MeshSurface& s, Tile tile);
    // Whether the tile shows light of its own (lit windows, shop fronts).
    static bool glows(Tile tile) { return tile == GlassLit || tile == ShopLit; }

    // Writes street-diff.png, street-spec.png and street-dot3.png into dir.
    static bool write(const std::string& dir);
};

}  // namespace qmgen
