#pragma once
// Where everything of the Tunnel part stands, shared by the meshes and the
// scene: the street (x runs along it, y up, z across; the road at y = 0),
// its lots, lamps and projector mounts, the gate at its end, and the two
// walkers' path in song beats.
//
//     x  -40 ........ 0 ............................. 150 ==gate== 168 ... 236
//     z  -9 façades | -6 kerb | carriageway | kerb 6 | façades 9
#include <cstdint>
#include <vector>

#include "Schedule.h"
#include "core/Math.h"

namespace qmgen {

class TunnelLayout {
public:
    static constexpr float PartBegin = qm::Schedule::Tunnel.begin;
    static constexpr float PartEnd = qm::Schedule::Tunnel.end;

    // The street.
    static constexpr float StreetBegin = -40.0f;
    static constexpr float GateFront = 150.0f;
    static constexpr float GateBack = 168.0f;
    static constexpr float TunnelEnd = 236.0f;
    static constexpr float FacadeZ = 9.0f;
    static constexpr float KerbZ = 6.0f;
    static constexpr float KerbHeight = 0.14f;
    // The tunnel through the gate: half width and height of its arch.
    static constexpr float ArchHalfWidth = 5.5f;
    static constexpr float ArchHeight = 7.5f;
    // The road mesh's surface part lies this far above its place: the part
    // draws it lowered by the same amount.
    static constexpr float SurfaceLift = 2.7079f;

    // The walkers: two figures side by side, one stride (two steps) every
    // StrideBeats, each foot landing on a beat.
    static constexpr int Walkers = 2;
    static constexpr float StrideBeats = 2.0f;
    static constexpr float WalkStartX = 10.0f;
    // Metres a walker advances per beat: the distance the planted foot
    // travels back under the hip during a step (computed from the figure's
    // leg and its walk cycle, so the feet do not slide).
    static float pace();
    // The point on the road under walker w's hip at beat (w = 0 on the left).
    static ember::Vec3 walkerPosition(int w, float beat);
    // Between the two, at hip height.
    static ember::Vec3 walkersCentre(float beat);

    // A building lot along one side: x0 < x1, side -1 (z < 0) or +1.
    struct Lot {
        float x0, x1;
        int side;
        float height;
        int style;
        uint32_t seed;
    };
    enum Style : int { Tenement = 0, Office, Warehouse, Tower, Townhouse, Yard, StyleCount };
    static std::vector<Lot> lots();

    // A street lamp: its post stands on the sidewalk at base; the head hangs
    // over the road at head (the lamp's light sits just below it).
    struct Lamp {
        ember::Vec3 base;
        ember::Vec3 head;
        int side;
    };
    static std::vector<Lamp> lamps();
    // Below the lamp head, where its light is.
    static ember::Vec3 lampLight(const Lamp& lamp);

    // A projector mount on a façade: the joint a searchlight turns about.
    struct Mount {
        ember::Vec3 joint;
        int side;
        bool high;  // on a roof edge rather than the first floor
    };
    static std::vector<Mount> mounts();
    // The mount nearest to x on side among those at the given height.
    static Mount nearestMount(float x, int side, bool high);
};

}  // namespace qmgen
