/*
 * Builds signed distance fields for a bust and for a ten-limb standing figure, and wires that
 * figure into a scene. head and humanFigure only compose Sdf primitives with smooth unions,
 * subtractions and mirrorX. humanFigure also records each limb's bounding box, joint and parent
 * index. rig turns the limbs into object-layer items in limb order and returns their item indices.
 * walkCycle needs those indices in the same order as the limbs to attach repeating pitch
 * envelopes.
 */
#include "Figures.h"

#include <cmath>

#include "EnvelopeBuilder.h"

namespace qmgen {

using ember::Vec3;

Sdf Figures::head() {
    // Built on one side (x >= 0) and mirrored where the face is symmetric.
    Sdf cranium = Sdf::ellipsoid({0, 0.35f, -0.012f}, {0.075f, 0.086f, 0.097f});
    Sdf face = Sdf::roundCone({0, 0.318f, 0.026f}, {0, 0.236f, 0.056f}, 0.062f, 0.03f);
    Sdf jaw = Sdf::mirrorX(Sdf::capsule({0.052f, 0.282f, -0.01f}, {0.03f, 0.242f, 0.034f}, 0.022f));
    Sdf form = Sdf::smoothUnion(cranium, face, 0.035f);
    form = Sdf::smoothUnion(form, jaw, 0.02f);
    Sdf cheeks = Sdf::mirrorX(Sdf::ellipsoid({0.04f, 0.308f, 0.05f}, {0.019f, 0.012f, 0.015f}));
    form = Sdf::smoothUnion(form, cheeks, 0.03f);
    Sdf brow = Sdf::mirrorX(Sdf::capsule({0.008f, 0.345f, 0.084f}, {0.047f, 0.342f, 0.068f}, 0.011f));
    form = Sdf::smoothUnion(form, brow, 0.014f);
    Sdf sockets = Sdf::mirrorX(Sdf::ellipsoid({0.031f, 0.326f, 0.084f}, {0.018f, 0.012f, 0.012f}));
    // The sockets are carved before the eyes are added, so each eyeball sits in its hollow instead
    // of being cut away.
    form = Sdf::smoothSubtract(form, sockets, 0.012f);
    Sdf eyes = Sdf::mirrorX(Sdf::sphere({0.031f, 0.326f, 0.066f}, 0.0135f));
    form = Sdf::smoothUnion(form, eyes, 0.003f);
    Sdf lids = Sdf::mirrorX(Sdf::capsule({0.02f, 0.335f, 0.077f}, {0.043f, 0.334f, 0.071f}, 0.0045f));
    form = Sdf::smoothUnion(form, lids, 0.004f);
    Sdf nose = Sdf::roundCone({0, 0.333f, 0.086f}, {0, 0.292f, 0.106f}, 0.0075f, 0.0115f);
    form = Sdf::smoothUnion(form, nose, 0.012f);
    Sdf wings = Sdf::mirrorX(Sdf::sphere({0.012f, 0.289f, 0.094f}, 0.0085f));
    form = Sdf::smoothUnion(form, wings, 0.008f);
    Sdf nostrils = Sdf::mirrorX(Sdf::sphere({0.0075f, 0.283f, 0.1f}, 0.0035f));
    // The nostrils are subtracted after the wings are added, so the holes go into the wing bulges.
    form = Sdf::smoothSubtract(form, nostrils, 0.003f);
    Sdf upperLip = Sdf::mirrorX(Sdf::capsule({0.0f, 0.266f, 0.09f}, {0.021f, 0.264f, 0.081f}, 0.0065f));
    Sdf lowerLip = Sdf::mirrorX(Sdf::capsule({0.0f, 0.254f, 0.087f}, {0.017f, 0.256f, 0.079f}, 0.0075f));
    form = Sdf::smoothUnion(form, upperLip, 0.007f);
    form = Sdf::smoothUnion(form, lowerLip, 0.007f);
    Sdf mouth = Sdf::mirrorX(Sdf::capsule({0.0f, 0.2605f, 0.097f}, {0.022f, 0.261f, 0.086f}, 0.0018f));
    form = Sdf::smoothSubtract(form, mouth, 0.002f);
    Sdf chin = Sdf::ellipsoid({0, 0.232f, 0.068f}, {0.02f, 0.014f, 0.012f});
    form = Sdf::smoothUnion(form, chin, 0.012f);
    Sdf ears = Sdf::mirrorX(Sdf::ellipsoid({0.074f, 0.318f, -0.006f}, {0.011f, 0.029f, 0.018f}));
    Sdf earBowl = Sdf::mirrorX(Sdf::ellipsoid({0.083f, 0.316f, -0.003f}, {0.006f, 0.018f, 0.01f}));
    // The bowl is carved from the ear alone before the union, so the hollow cannot reach into the
    // head itself.
    form = Sdf::smoothUnion(form, Sdf::smoothSubtract(ears, earBowl, 0.003f), 0.008f);
    Sdf neck = Sdf::roundCone({0, 0.27f, -0.025f}, {0, 0.1f, -0.01f}, 0.054f, 0.062f);
    form = Sdf::smoothUnion(form, neck, 0.03f);
    // Shoulders and the top of the chest, cut flat underneath: a bust.
    Sdf chest = Sdf::ellipsoid({0, 0.055f, -0.01f}, {0.15f, 0.065f, 0.085f});
    Sdf shoulders = Sdf::mirrorX(Sdf::capsule({0.05f, 0.085f, -0.015f}, {0.135f, 0.07f, -0.02f}, 0.042f));
    form = Sdf::smoothUnion(form, Sdf::smoothUnion(chest, shoulders, 0.05f), 0.05f);
    // -p.y is negative above y = 0, so intersecting with it keeps everything at y >= 0. This gives
    // the bust its flat base, with the edge rounded by 0.004.
    Sdf base = Sdf([](const Vec3& p) { return -p.y; });
    return Sdf::smoothIntersect(form, base, 0.004f);
}

void Figures::headBounds(Vec3& lo, Vec3& hi) {
    // Encloses the bust with a margin. The cranium top is at 0.35 + 0.086 = 0.436 (under 0.46),
    // the nose tip is at z = 0.106 + 0.0115 = 0.1175 (under 0.14), and the base cut sits just
    // above lo.y = -0.01.
    lo = Vec3(-0.2f, -0.01f, -0.13f);
    hi = Vec3(0.2f, 0.46f, 0.14f);
}

std::vector<FigureLimb> Figures::humanFigure() {
    std::vector<FigureLimb> limbs;
    // Returns the new limb's index, which later calls pass as parent, so each limb is added after
    // the one it hangs from.
    auto add = [&](const char* name, Sdf shape, Vec3 lo, Vec3 hi, Vec3 pivot, int parent) {
        limbs.push_back({name, shape, lo, hi, pivot, parent});
        return static_cast<int>(limbs.size()) - 1;
    };
    // Torso: pelvis, waist, rib cage and shoulder girdle in one piece.
    Sdf pelvis = Sdf::ellipsoid({0, 0.98f, 0}, {0.16f, 0.1f, 0.1f});
    Sdf waist = Sdf::roundCone({0, 1.0f, 0}, {0, 1.22f, 0.0f}, 0.12f, 0.14f);
    Sdf ribs = Sdf::ellipsoid({0, 1.3f, 0.005f}, {0.17f, 0.17f, 0.11f});
    Sdf girdle = Sdf::mirrorX(Sdf::capsule({0.04f, 1.43f, -0.01f}, {0.19f, 1.42f, -0.015f}, 0.055f));
    Sdf torso = Sdf::smoothUnion(Sdf::smoothUnion(pelvis, waist, 0.06f),
                                 Sdf::smoothUnion(ribs, girdle, 0.06f), 0.06f);
    // The torso is the root (parent -1) and turns about a point at hip height, y = 1.0.
    const int t = add("torso", torso, {-0.3f, 0.82f, -0.2f}, {0.3f, 1.55f, 0.2f}, {0, 1.0f, 0}, -1);
    // Head and neck turn at the base of the neck.
    Sdf neck = Sdf::capsule({0, 1.44f, -0.01f}, {0, 1.56f, 0.0f}, 0.05f);
    Sdf skull = Sdf::ellipsoid({0, 1.64f, 0.005f}, {0.075f, 0.1f, 0.095f});
    Sdf jaw = Sdf::roundCone({0, 1.62f, 0.03f}, {0, 1.56f, 0.06f}, 0.06f, 0.03f);
    Sdf nose = Sdf::roundCone({0, 1.64f, 0.09f}, {0, 1.61f, 0.105f}, 0.008f, 0.011f);
    add("head",
        Sdf::smoothUnion(Sdf::smoothUnion(Sdf::smoothUnion(skull, jaw, 0.03f), neck, 0.03f), nose, 0.01f),
        {-0.12f, 1.4f, -0.14f}, {0.12f, 1.78f, 0.15f}, {0, 1.45f, 0}, t);
    // Side 0 uses s = +1 and the L names, so the L limbs lie at +x. Limb order is torso, head,
    // then arm, forearm, thigh and shin for L, and the same four again for R.
    for (int side = 0; side < 2; ++side) {
        const float s = side ? -1.0f : 1.0f;
        const char* names[4][2] = {
            {"armL", "armR"}, {"forearmL", "forearmR"}, {"thighL", "thighR"}, {"shinL", "shinR"}};
        // Arms hang from the shoulder; the forearm ends in a mitten hand.
        const Vec3 shoulder(0.2f * s, 1.42f, -0.015f), elbow(0.23f * s, 1.13f, -0.03f),
            wrist(0.245f * s, 0.88f, 0.0f);
        const int arm =
            add(names[0][side], Sdf::roundCone(shoulder, elbow, 0.052f, 0.04f),
                shoulder + Vec3(-0.09f, -0.33f, -0.09f), shoulder + Vec3(0.09f, 0.07f, 0.09f), shoulder, t);
        Sdf forearm = Sdf::roundCone(elbow, wrist, 0.04f, 0.03f);
        Sdf hand = Sdf::ellipsoid(wrist + Vec3(0.003f * s, -0.08f, 0.01f), {0.022f, 0.075f, 0.045f});
        add(names[1][side], Sdf::smoothUnion(forearm, hand, 0.02f), elbow + Vec3(-0.08f, -0.36f, -0.08f),
            elbow + Vec3(0.08f, 0.05f, 0.1f), elbow, arm);
        // Legs hang from the hip; the shin ends in a foot pointing forward.
        const Vec3 hip(0.09f * s, 0.95f, 0.0f), knee(0.095f * s, 0.5f, 0.01f),
            ankle(0.095f * s, 0.08f, -0.01f);
        const int thigh = add(names[2][side], Sdf::roundCone(hip, knee, 0.08f, 0.052f),
                              hip + Vec3(-0.11f, -0.52f, -0.11f), hip + Vec3(0.11f, 0.1f, 0.11f), hip, t);
        Sdf shin = Sdf::roundCone(knee, ankle, 0.05f, 0.035f);
        Sdf foot = Sdf::roundBox(ankle + Vec3(0, -0.045f, 0.06f), {0.045f, 0.035f, 0.12f}, 0.03f);
        add(names[3][side], Sdf::smoothUnion(shin, foot, 0.03f), knee + Vec3(-0.1f, -0.56f, -0.1f),
            knee + Vec3(0.1f, 0.06f, 0.26f), knee, thigh);
    }
    return limbs;
}

std::vector<int> Figures::rig(LightwaveSceneWriter& scene, const std::vector<FigureLimb>& limbs,
                              const std::string& objectFile, int firstLayer, int parentItem) {
    std::vector<int> items;
    for (size_t i = 0; i < limbs.size(); ++i) {
        const FigureLimb& l = limbs[i];
        const int item = scene.addObjectLayer(objectFile, firstLayer + static_cast<int>(i));
        LightwaveItem& it = scene.item(item);
        // Parent indices are looked up in items, so a limb's parent must come earlier in limbs, as
        // humanFigure arranges.
        it.parent = l.parent >= 0 ? items[static_cast<size_t>(l.parent)] : parentItem;
        it.pivot = l.pivot;
        // A child's position is in its parent's frame, which at rest is the
        // figure's own (the parent's position equals its pivot).
        scene.place(item, l.pivot, Vec3(0, 0, 0));
        items.push_back(item);
    }
    return items;
}

void Figures::walkCycle(LightwaveSceneWriter& scene, const std::vector<FigureLimb>& limbs,
                        const std::vector<int>& items, float beat, float strideBeats) {
    // Pitch channel values: negative swings a limb forward (+z), positive back.
    const float q = strideBeats * 0.25f;
    for (size_t i = 0; i < limbs.size() && i < items.size(); ++i) {
        const std::string& n = limbs[i].name;
        // Only a name ending in L counts as left; every other limb takes the right-hand phase.
        const bool left = !n.empty() && n.back() == 'L';
        const float phase = left ? 0.0f : 2.0f * q;  // the legs are half a stride apart
        float swing[4] = {0, 0, 0, 0};               // values at 0, 1/4, 1/2, 3/4 of the stride
        // rfind(prefix, 0) == 0 tests that the name starts with prefix. Forearm names do not start
        // with arm, so they reach their own branch, while the torso and head get no envelope.
        if (n.rfind("thigh", 0) == 0) {
            swing[0] = -0.42f, swing[1] = 0.0f, swing[2] = 0.38f, swing[3] = 0.0f;
        } else if (n.rfind("shin", 0) == 0) {
            // The shin values stay positive, so the knee only bends backward, most at three
            // quarters of the stride.
            swing[0] = 0.05f, swing[1] = 0.15f, swing[2] = 0.25f, swing[3] = 0.9f;
        } else if (n.rfind("arm", 0) == 0) {
            // The arm values have the opposite sign to the same side's thigh, so each arm swings
            // back while its leg swings forward.
            swing[0] = 0.32f, swing[1] = 0.0f, swing[2] = -0.32f, swing[3] = 0.0f;
        } else if (n.rfind("forearm", 0) == 0) {
            swing[0] = -0.15f, swing[1] = -0.3f, swing[2] = -0.5f, swing[3] = -0.3f;
        } else {
            continue;
        }
        EnvelopeBuilder pitch;
        // Five keys span one stride. The fifth reuses swing[0], so the repeated cycle joins
        // without a jump.
        for (int k = 0; k <= 4; ++k) pitch.key(beat + phase + q * k, swing[k % 4]);
        pitch.behaviors(ember::Envelope::Repeat, ember::Envelope::Repeat);
        // Channel 4 carries pitch; this assignment replaces any envelope already on it.
        scene.item(items[i]).channels[4] = pitch.build();
    }
}

}  // namespace qmgen
