#pragma once
// Organic forms sculpted from signed distance fields, and the rig that turns a
// figure's limbs into scene items.
//
// head(): a stylised human head on a short neck and shoulders (a bust),
// about 0.5 m tall, facing +z, the base at y = 0: cranium, brow, eye sockets
// with eyes, nose, cheekbones, lips, jaw, ears, neck. Mesh it with SdfSculpt
// inside headBounds().
//
// humanFigure(): a simple standing human (about 1.75 m, facing +z, feet at
// y = 0) as separate limbs (torso, head, upper and lower arms, thighs, shins)
// with the joint each turns about and the limb it hangs from. Mesh each limb
// into its own part; rig() adds one object layer per limb to a scene with
// parents and pivots, so envelopes on a limb's pitch swing it about its joint
// (walkCycle writes a walk):
//
//     std::vector<FigureLimb> limbs = Figures::humanFigure();
//     MeshBuilder mesh;
//     for (const FigureLimb& l : limbs) {
//         mesh.beginPart(l.name);
//         MeshSurface s = SdfSculpt::mesh(l.shape, l.lo, l.hi, 0.008f);
//         s.cylindricalUVs(l.pivot, 0.1f, 0.25f);
//         s.computeTangents();
//         mesh.add(s);
//     }
//     const int walker = scene.addNull("walker");
//     std::vector<int> items = Figures::rig(scene, limbs, "walker.lwo", 1, walker);
//     Figures::walkCycle(scene, limbs, items, 356.0f, 2.0f);   // a stride every two beats
#include <string>
#include <vector>

#include "LightwaveSceneWriter.h"
#include "Sdf.h"
#include "core/Math.h"

namespace qmgen {

struct FigureLimb {
    std::string name;
    Sdf shape;           // in the figure's rest pose, metres
    ember::Vec3 lo, hi;  // a box that holds the shape
    ember::Vec3 pivot;   // the joint it turns about
    int parent = -1;     // index of the limb it hangs from, -1 for the torso
};

class Figures {
public:
    static Sdf head();
    static void headBounds(ember::Vec3& lo, ember::Vec3& hi);
    static std::vector<FigureLimb> humanFigure();

    // Adds an object layer per limb (layers firstLayer, firstLayer + 1, ...
    // in limb order) under parentItem (-1: top level), each with its joint as
    // pivot and position, so the rest pose is the modelled one. Returns the
    // limbs' item indices.
    static std::vector<int> rig(LightwaveSceneWriter& scene, const std::vector<FigureLimb>& limbs,
                                const std::string& objectFile, int firstLayer, int parentItem);
    // Pitch envelopes (repeating) that swing thighs, shins and arms in a walk
    // whose stride (two steps) lasts strideBeats, starting at beat.
    static void walkCycle(LightwaveSceneWriter& scene, const std::vector<FigureLimb>& limbs,
                          const std::vector<int>& items, float beat, float strideBeats);
};

}  // namespace qmgen
