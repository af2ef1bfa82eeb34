#pragma once
// The Tunnel's two walkers: the toolkit's human figure dressed (a long coat
// and a hat; a short jacket, a scarf and tied-up hair) and reduced to the
// seven pieces a walk needs (torso with head, arms, thighs, shins), their
// meshes with texture coordinates into the "walker" atlas, and the gait that
// keeps their feet planted: the walk cycle's pace and the hip's rise and fall.
#include <string>
#include <vector>

#include "Figures.h"
#include "LightwaveSceneWriter.h"
#include "MeshSurface.h"
#include "core/Math.h"

namespace qmgen {

class TunnelFigures {
public:
    // The atlas: eight horizontal bands of one material each, in image rows
    // top first.
    enum Band : int { CoatA = 0, TrousersA, Shoes, Skin, Hair, CoatB, TrousersB, Scarf, BandCount };

    // Walker w's pieces in rig order: torso (with the head), armL, thighL,
    // shinL, armR, thighR, shinR; parents point into this list.
    static std::vector<FigureLimb> limbs(int w);
    static constexpr int PieceCount = 7;
    static constexpr int Torso = 0;
    // The walker mesh's part (and the scene layer - 1) of piece k of walker
    // w: 0 to 2, then 4 on; part 3 is the road's mirror image.
    static int part(int w, int k) {
        const int flat = w * PieceCount + k;
        return flat < 3 ? flat : flat + 1;
    }

    // The mesh of piece k of walker w: sculpted, each triangle in the band of
    // the clothing nearest to it, u around the piece's axis, v down the band.
    static MeshSurface pieceMesh(int w, int k);

    // Metres a walker covers per beat so that the planted foot stays put.
    static float pace();
    // The hip's height offset over one stride (keys at fractions 0, 1/8, ...
    // 7/8 of it, the first at the stride's start): the body sinks as the legs
    // spread so the lower foot stays on the road.
    static std::vector<float> hipDrop();

    // The pitch keys walkCycle gives the limbs, evaluated: thigh and shin
    // angles of the left leg at a fraction of the stride.
    static void legAngles(float fraction, float& thigh, float& shin);
};

}  // namespace qmgen
