#pragma once
// The Tunnel's two walkers, two different people on the same legs: a tall
// man in a long belted coat with a turned-up collar and a hat, and a slighter
// one in a short jacket, a scarf and short hair. Each is seven pieces, as a
// walk needs them (torso with head, arms with hands, thighs, shins with
// shoes); the long coat's skirt hangs from the thighs, so it parts with the
// stride instead of the knees poking through it. The meshes carry texture
// coordinates into the "walker" atlas; the gait keeps their feet planted:
// the walk cycle's pace and the hip's rise and fall.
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

    // The mesh of piece k of walker w: sculpted (the body coarse, the face,
    // hands and shoes finer), each triangle in the band of the clothing
    // nearest to it, u around the piece's axis, v down the band.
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
