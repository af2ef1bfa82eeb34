#pragma once
// The house's plan, shared by the mesh "house" (HouseMesh.cpp) and the scene
// "house.lwz" (HouseScene.cpp): where the rooms, openings and pieces are, and
// which mesh part (bin) is which piece. The PinHead's dark room is built from
// the same pieces (pinhead/PinHeadScene.cpp names their bins from here).
//
// The plan is drawn in metres: x east, y up from the ground floor, z south.
// The world is in decimetres (one unit = 10 cm, so a 0.1-unit dust mote is
// a speck of a centimetre and a 1-unit voxel a 10 cm block), with the plan
// point kOrigin at the world origin and the ground floor at world y = -12:
// the dust of the part hangs between y = -12 and 18, the lower three metres
// of the rooms, densest about the origin between the hall and the study.
#include <cstdint>

#include "core/Math.h"

namespace qmgen {
namespace houseplan {

constexpr float kUnitsPerMetre = 10.0f;
constexpr float kFloorY = -12.0f;
constexpr float kOriginX = 1.0f;
constexpr float kOriginZ = -1.5f;

// A plan point (metres) in world units.
inline ember::Vec3 world(float x, float y, float z) {
    return ember::Vec3((x - kOriginX) * kUnitsPerMetre, y * kUnitsPerMetre + kFloorY,
                       (z - kOriginZ) * kUnitsPerMetre);
}
inline ember::Vec3 world(const ember::Vec3& p) {
    return world(p.x, p.y, p.z);
}
// Plan metres to world units, for geometry drawn in the plan.
inline ember::Mat4 planToWorld() {
    return ember::Mat4::translation(-kOriginX * kUnitsPerMetre, kFloorY, -kOriginZ * kUnitsPerMetre) *
           ember::Mat4::scaling(kUnitsPerMetre, kUnitsPerMetre, kUnitsPerMetre);
}

// The hall: x -4 .. 4, z -3.6 .. 3.6, ceiling 5 m; walls 0.3 m thick.
constexpr float kHallWest = -4.0f, kHallEast = 4.0f, kHallNorth = -3.6f, kHallSouth = 3.6f;
constexpr float kHallHeight = 5.0f;
constexpr float kWall = 0.3f;
// The study behind the hall's north wall: x 0.6 .. 4, z -7.6 .. -3.9, ceiling 3.1 m.
constexpr float kStudyWest = 0.6f, kStudyEast = 4.0f, kStudyNorth = -7.6f, kStudySouth = kHallNorth - kWall;
constexpr float kStudyHeight = 3.1f;

// Openings along their wall (metres): from, to, sill, head.
struct Opening {
    float from, to, bottom, top;
};
// Tall windows in the hall's west wall (along z), the study's west window
// (along z), the hall's south window and front door (along x).
constexpr Opening kHallWindowNorth{-2.1f, -0.95f, 0.75f, 3.35f};
constexpr Opening kHallWindowSouth{1.1f, 2.25f, 0.75f, 3.35f};
constexpr Opening kStudyWindow{-6.35f, -5.25f, 0.8f, 2.6f};
constexpr Opening kSouthWindow{-0.95f, 0.2f, 0.85f, 3.0f};
constexpr Opening kFrontDoor{-3.3f, -2.3f, 0.0f, 2.2f};
// The study door in the hall's north wall (along x) and the upper door in the
// east wall at the landing (along z).
constexpr Opening kStudyDoor{1.3f, 2.3f, 0.0f, 2.2f};
constexpr Opening kUpperDoor{-3.3f, -2.3f, 2.6f, 4.8f};
// The chimney breast on the north wall (x range, its front face) and the
// firebox opening in it.
constexpr float kBreastWest = -1.9f, kBreastEast = 0.3f, kBreastFront = -3.15f;
constexpr Opening kFirebox{-1.3f, -0.3f, 0.0f, 0.95f};
constexpr float kFireX = -0.8f;

// The study's desk (its top at 0.78 m), the lamp on it and the long-case
// clock against the east wall.
constexpr float kDeskX = 2.45f, kDeskZ = -5.95f, kDeskTop = 0.78f;
constexpr float kDeskLampX = 2.0f, kDeskLampZ = -6.1f;
constexpr float kClockZ = -4.75f;
// The study's two bookcases against its north wall, and the column under the
// landing's corner.
constexpr float kBookcaseWest = 1.45f, kBookcaseEast = 2.78f;
constexpr float kColumnX = 3.05f;

// The stairs along the east wall: 16 risers of 0.1625 m and 0.26 m goings
// rising north from z = 2.5 to the landing (x 2.9 .. 4, top at 2.6 m).
constexpr int kSteps = 16;
constexpr float kRise = 0.1625f, kGoing = 0.26f;
constexpr float kStairWest = 2.9f, kStairFoot = 2.5f;
constexpr float kLandingHeight = kSteps * kRise;
constexpr float kLandingSouth = kStairFoot - kSteps * kGoing;
constexpr float kLandingThickness = 0.25f;
constexpr float kColumnZ = kLandingSouth - 0.2f;

// The mesh's parts. Bins 0 and 1 are the shell in world coordinates; every
// other bin is one piece modelled about its own pivot (see HouseMesh.cpp).
enum Bin : int32_t {
    ShellWalls = 0,
    ShellWood,
    Chair,
    DiningTable,
    Armchair,
    Sofa,
    CoffeeTable,
    Rug,
    FloorLamp,
    DeskLamp,
    Fireplace,
    Logs,
    Flames,
    StairPair,
    Banister,
    Balustrade,
    Column,
    Door,
    Bookshelf,
    Desk,
    ClockCase,
    Pendulum,
    PictureFrame,
    Mirror,
    Curtains,
    Chandelier,
    Sideboard,
    Trunk,
    Candlestick,
    WallPanel,
    Beam,
    WindowFrame,
    Arch,
    Crate,
    BinCount
};

}  // namespace houseplan
}  // namespace qmgen
