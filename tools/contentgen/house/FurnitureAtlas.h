#pragma once
// The house's furniture atlas ("furniture-diff", "-spec", "-dot3"): one
// 2048 x 2048 texture set whose regions are the materials of the pieces
// (fabrics, woods, brass, stone, the rug, the book spines, the mirror's
// glass), so every piece of mesh "house" keeps drawing under one material
// and the House's draw calls stay as they are. The mesh generator maps each
// part of a piece into its region (dress, place); the texture generator
// (FurnitureTextures.cpp) paints the regions.
//
// Every region is surrounded by a 16-texel border that continues it (the
// tiling regions wrap into it, the pictures extend their edge), so bilinear
// filtering and the first four mip levels never mix two regions.
#include <cstdint>

#include "MeshSurface.h"

namespace qmgen {

class FurnitureAtlas {
public:
    static constexpr int Size = 2048;
    static constexpr int Border = 16;

    enum Region : int32_t {
        // Tiling materials: each region is one repeat of its material.
        Boards = 0,  // the floors' and woodwork's aged planks
        Walnut,
        Oak,
        TealVelvet,
        OxbloodVelvet,
        OchreVelvet,
        Brass,
        Marble,
        Soot,
        Linen,
        Leather,
        Iron,
        Bark,
        Ember,  // flames, bulbs and candle light: a pale warm glow
        Frost,  // the window's frosted pane
        // Pictures, mapped once over the whole part.
        Rug,
        Books,  // BookSpines spines side by side, each a column of the region
        Glass,
        Painting,
        RegionCount
    };
    static constexpr int BookSpines = 16;

    // A region's painted texels (without its border), in image pixels with
    // the rows top first as the PNG stores them.
    struct Pixels {
        int x, y, width, height;
    };
    static Pixels pixels(Region r);
    // Whether the region repeats (its border wraps) or is a picture (its
    // border extends the edge).
    static bool tiles(Region r);

    // Maps the texture coordinates a surface has (repeats, e.g. box UVs at
    // one repeat per metre) into a tiling region, one region across `scale`
    // units of them. Each connected patch of the mapping starts at the
    // region's corner; triangles that still cross a repeat's edge are cut
    // there, so every triangle samples inside the region. Tangents are
    // recomputed.
    static void dress(MeshSurface& s, Region r, float scale = 1.0f);
    // Maps texture coordinates in [0, 1] (clamped) over a picture region, or
    // over columns [first, first + count) of `columns` equal columns of it.
    static void place(MeshSurface& s, Region r, int first = 0, int count = 1, int columns = 1);
};

}  // namespace qmgen
