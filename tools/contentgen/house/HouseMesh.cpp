// Mesh "house" ("models/house.rmzh"): the rooms of the House part as a shell,
// and the pieces its scene moves about, which the PinHead part also builds
// its dark room from. One unit is 10 cm (HouseLayout.h). Parts (bins), with
// their size in units (width x, height y, depth z) and pivot (the origin of
// the part, where a scene item places and turns it):
//
//   bin  piece           size (x y z)        pivot / facing
//    0   shell walls     the hall and study  world coordinates (wallpaper,
//                                            one repeat per metre)
//    1   shell woodwork  the hall and study  world coordinates (floors,
//                                            ceilings, beams, skirting,
//                                            cornices, window and door
//                                            frames, stair stringers, landing,
//                                            and the fixed furniture: the
//                                            column under the landing, the
//                                            study's bookcases, desk and
//                                            long-case clock)
//    2   chair           4.4 x 9.8 x 4.3     floor under the seat; seat front +z
//    3   dining table    18 x 7.7 x 9        floor under the middle; long along x
//    4   armchair        8.8 x 10 x 8.6      floor under the middle; front +z
//    5   sofa            20.4 x 9.8 x 8.9    floor under the middle; front +z
//    6   coffee table    11 x 4.5 x 6        floor under the middle
//    7   rug             30 x 0.17 x 22      floor under the middle
//    8   floor lamp      4.9 x 16.2 x 4.9    floor under the stem; bulb at y 14.6
//    9   desk lamp       2.8 x 5 x 3.9       desk top under the stem; bulb at
//                                            (0, 4, 1.2)
//   10   fireplace       18 x 11.8 x 9.9     floor at the middle of the wall
//                                            face; firebox behind (-z), hearth +z
//   11   logs            6 x 2.2 x 3.2       firebox floor under the middle
//   12   flames          3.5 x 5.4 x 2       firebox floor under the middle;
//                                            faces the hearth's light at
//                                            (0, 3.7, 5.2)
//   13   stair pair      11.2 x 3.25 x 5.5   foot of the lower riser, middle;
//                                            two steps of 1.625 x 2.6 rising
//                                            toward -z
//   14   banister        1 x 37 x 43         foot of the newel; rises toward -z
//                                            over 16 steps (rail 9 over the
//                                            nosings)
//   15   balustrade      20 x 10.8 x 0.9     foot of the left post; runs +x
//   16   column          3.4 x 23.5 x 3.4    floor under the middle
//   17   door            9 x 21 x 0.9        hinge at the floor; the leaf runs
//                                            +x from the hinge; closed at
//                                            heading 0
//   18   bookshelf       12.4 x 22.5 x 3.8   floor at the middle of the back;
//                                            back on z = 0, front +z
//   19   desk            14.4 x 7.9 x 7.2    floor under the middle; front +z
//   20   clock case      5.4 x 22.2 x 3.1    floor at the middle of the back;
//                                            back on z = 0; pendulum hangs
//                                            from (0, 16, 1.3)
//   21   pendulum        1.4 x 8.1 x 0.3     suspension point; hangs down -y
//   22   picture frame   6 x 7.8 x 0.5       the nail at the top middle; back
//                                            on z = 0, hangs down -y
//   23   mirror          9.2 x 12 x 0.8      middle of the back (oval)
//   24   curtains        18 x 33 x 1.3       middle of the rod; panels hang
//                                            down -y, gathered to the sides
//                                            (one-sided, seen from +z); a
//                                            frosted pane at z = -2 behind
//                                            them, lit from behind
//   25   chandelier      8 x 19.2 x 8        ceiling mount; hangs down -y,
//                                            light at (0, -17, 0)
//   26   sideboard       16.8 x 9 x 5.2      floor at the middle of the back;
//                                            back on z = 0, front +z
//   27   trunk           9.2 x 5.2 x 5.4     floor under the middle
//   28   candlestick     1 x 3 x 1           foot
//   29   wall panel      20 x 30 x 0.75      floor at the middle of the back;
//                                            back on z = 0; panelled, skirting,
//                                            chair rail, cornice
//   30   beam            40 x 3 x 2.4        middle; along x
//   31   window frame    13.2 x 24.6 x 2.4   middle of the sill's foot;
//                                            mullion and two transoms
//   32   arch            16 x 28 x 2.5       floor at the middle; a
//                                            round-headed doorway surround
//   33   crate           6.2 x 6 x 6.2       floor under the middle
//
// Every piece is textured in the furniture atlas (FurnitureAtlas.h): each
// part of it in its material's region, cut where a repeat ends, the rug,
// book spines, canvas and mirror glass as pictures laid once. Modelled
// with as few triangles as its silhouette allows, bevels kept where an edge
// catches the light (tops, frames, upholstery): the voxel pass spends its
// time per source triangle, and every small triangle becomes one more cube. Lamp shades, bulbs and flames
// face their light from inside, so a light placed at the bulb shows through them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "FurnitureAtlas.h"
#include "Generator.h"
#include "HouseLayout.h"
#include "HousePieces.h"
#include "MeshBuilder.h"
#include "Primitives.h"

namespace qmgen {
namespace {

using ember::Mat4;
using ember::Vec2;
using ember::Vec3;
using namespace houseplan;

// One quad with the given outward normal, wound to face along it.
void quad(MeshSurface& s, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& n) {
    const uint32_t base = s.vertexCount();
    for (const Vec3& p : {a, b, c, d}) {
        MeshVertex v;
        v.position = p;
        v.normal = n;
        s.vertices.push_back(v);
    }
    if ((b - a).cross(c - a).dot(n) >= 0.0f)
        s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else
        s.indices.insert(s.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

// A wall's face seen from a room: the vertical plane through the line from
// `from` to `to` (plan x, z; `along` the coordinate that grows from one to the
// other), facing `inward`, from the floor to height, with openings (given in
// the wall's own coordinate) cut out. With reveals, each opening is lined
// through the wall's thickness (its jambs, head and, above the floor, sill).
void wallFace(MeshSurface& s, const Vec2& from, const Vec2& to, const Vec3& inward, float height,
              float thickness, const std::vector<Opening>& openings, bool reveals) {
    const Vec3 a(from.x, 0.0f, from.y);
    const Vec3 dir = Vec3(to.x - from.x, 0.0f, to.y - from.y).normalized();
    const float start = std::fabs(dir.x) > 0.5f ? from.x : from.y;
    const float length = Vec3(to.x - from.x, 0.0f, to.y - from.y).length();
    auto at = [&](float u, float y, float depth) { return a + dir * u + Vec3(0, y, 0) - inward * depth; };
    std::vector<float> cuts = {0.0f, length};
    for (const Opening& o : openings) {
        cuts.push_back(o.from - start);
        cuts.push_back(o.to - start);
    }
    std::sort(cuts.begin(), cuts.end());
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        const float u0 = cuts[k], u1 = cuts[k + 1];
        if (u1 - u0 < 1e-4f) continue;
        std::vector<float> ys = {0.0f, height};
        for (const Opening& o : openings)
            if (o.from - start <= u0 + 1e-4f && o.to - start >= u1 - 1e-4f) {
                ys.push_back(o.bottom);
                ys.push_back(o.top);
            }
        std::sort(ys.begin(), ys.end());
        // Solid between the floor and the first opening, between openings, and above the last.
        for (size_t j = 0; j + 1 < ys.size(); j += 2)
            if (ys[j + 1] - ys[j] > 1e-4f)
                quad(s, at(u0, ys[j], 0), at(u1, ys[j], 0), at(u1, ys[j + 1], 0), at(u0, ys[j + 1], 0),
                     inward);
    }
    if (!reveals) return;
    for (const Opening& o : openings) {
        const float u0 = o.from - start, u1 = o.to - start;
        quad(s, at(u0, o.bottom, 0), at(u0, o.top, 0), at(u0, o.top, thickness), at(u0, o.bottom, thickness),
             dir);
        quad(s, at(u1, o.bottom, 0), at(u1, o.top, 0), at(u1, o.top, thickness), at(u1, o.bottom, thickness),
             dir * -1.0f);
        quad(s, at(u0, o.top, 0), at(u1, o.top, 0), at(u1, o.top, thickness), at(u0, o.top, thickness),
             Vec3(0, -1, 0));
        if (o.bottom > 0.0f)
            quad(s, at(u0, o.bottom, 0), at(u1, o.bottom, 0), at(u1, o.bottom, thickness),
                 at(u0, o.bottom, thickness), Vec3(0, 1, 0));
    }
}

// A horizontal rectangle at height y facing up or down.
void slab(MeshSurface& s, float x0, float x1, float z0, float z1, float y, bool up) {
    quad(s, Vec3(x0, y, z0), Vec3(x1, y, z0), Vec3(x1, y, z1), Vec3(x0, y, z1),
         Vec3(0, up ? 1.0f : -1.0f, 0));
}

// A box between two plan corners, its texture coordinates left to the shell.
void board(MeshSurface& s, const Vec3& lo, const Vec3& hi, float chamfer = 0.004f) {
    s.append(HousePieces::chamferBox(lo, hi, chamfer));
}

// A board along a wall's interior face (skirting, cornice, architrave),
// standing proud of it by depth, between along-wall coordinates u0 and u1.
void trim(MeshSurface& s, bool alongX, float plane, float inwardSign, float u0, float u1, float y0, float y1,
          float depth, float chamfer = 0.006f) {
    const float a = plane - inwardSign * 0.02f, b = plane + inwardSign * depth;
    if (alongX)
        board(s, Vec3(u0, y0, std::min(a, b)), Vec3(u1, y1, std::max(a, b)), chamfer);
    else
        board(s, Vec3(std::min(a, b), y0, u0), Vec3(std::max(a, b), y1, u1), chamfer);
}

// Skirting along a wall, broken by the openings that reach the floor.
void skirting(MeshSurface& s, bool alongX, float plane, float inwardSign, float u0, float u1,
              const std::vector<Opening>& openings) {
    float from = u0;
    std::vector<Opening> doors;
    for (const Opening& o : openings)
        if (o.bottom <= 0.0f) doors.push_back(o);
    std::sort(doors.begin(), doors.end(), [](const Opening& a, const Opening& b) { return a.from < b.from; });
    for (const Opening& d : doors) {
        if (d.from - 0.09f > from)
            trim(s, alongX, plane, inwardSign, from, d.from - 0.09f, 0.0f, 0.16f, 0.025f);
        from = d.to + 0.09f;
    }
    if (u1 > from) trim(s, alongX, plane, inwardSign, from, u1, 0.0f, 0.16f, 0.025f);
}

// The frame of an opening on a wall's interior face: architraves at the
// jambs and head, and for a window a sill board, a sash frame set into the
// reveal with a mullion and two transoms.
void openingFrame(MeshSurface& s, bool alongX, float plane, float inwardSign, float thickness,
                  const Opening& o, bool window) {
    const float w = 0.085f;
    trim(s, alongX, plane, inwardSign, o.from - w, o.from, o.bottom, o.top + w, 0.022f, 0.008f);
    trim(s, alongX, plane, inwardSign, o.to, o.to + w, o.bottom, o.top + w, 0.022f, 0.008f);
    trim(s, alongX, plane, inwardSign, o.from - w - 0.01f, o.to + w + 0.01f, o.top, o.top + w + 0.015f, 0.03f,
         0.01f);
    if (!window) return;
    trim(s, alongX, plane, inwardSign, o.from - w - 0.03f, o.to + w + 0.03f, o.bottom - 0.045f, o.bottom,
         0.07f, 0.01f);
    // The sash, 60 % of the way through the wall.
    const float mid = plane - inwardSign * thickness * 0.6f;
    auto sash = [&](float u0, float u1, float y0, float y1, float depth) {
        const float a = mid - depth * 0.5f, b = mid + depth * 0.5f;
        if (alongX)
            board(s, Vec3(u0, y0, a), Vec3(u1, y1, b), 0.004f);
        else
            board(s, Vec3(a, y0, u0), Vec3(b, y1, u1), 0.004f);
    };
    const float f = 0.06f, bar = 0.016f;
    sash(o.from, o.from + f, o.bottom, o.top, 0.06f);
    sash(o.to - f, o.to, o.bottom, o.top, 0.06f);
    sash(o.from + f, o.to - f, o.bottom, o.bottom + f, 0.06f);
    sash(o.from + f, o.to - f, o.top - f, o.top, 0.06f);
    const float centre = 0.5f * (o.from + o.to);
    sash(centre - bar, centre + bar, o.bottom + f, o.top - f, 0.035f);
    for (float t : {0.36f, 0.68f}) {
        const float y = o.bottom + (o.top - o.bottom) * t;
        sash(o.from + f, o.to - f, y - bar, y + bar, 0.035f);
    }
}

// A sloped board of the stairs (a stringer) between x0 and x1, its top edge
// 0.1 m over the nosings, 0.32 m deep, from the floor to the landing.
MeshSurface stringer(float x0, float x1) {
    const float slope = kRise / kGoing;
    auto top = [&](float z) { return (kStairFoot - z) * slope + 0.1f; };
    const float foot = kStairFoot + 0.06f, head = kLandingSouth;
    const float depth = 0.32f / std::cos(std::atan(slope));
    const float zero = foot - (depth - top(foot)) / slope;
    std::vector<Vec2> outline = {
        {foot, 0.0f}, {foot, top(foot)}, {head, top(head)}, {head, top(head) - depth}};
    if (zero < foot) outline.push_back({zero, 0.0f});
    // The outline in (z, y) extruded along x: make it counter-clockwise seen from +x.
    double area = 0.0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const Vec2& p = outline[i];
        const Vec2& q = outline[(i + 1) % outline.size()];
        area += double(p.x) * q.y - double(q.x) * p.y;
    }
    if (area < 0.0) std::reverse(outline.begin(), outline.end());
    MeshSurface s = Primitives::extrusion(outline, x1 - x0, 0.006f, 1, 1.0f, 30.0f);
    // Extruded along z with the outline in x (= plan z) and y: turn it so the
    // outline's x runs along plan z and the extrusion along plan x.
    Mat4 m;
    for (int i = 0; i < 16; ++i) m.m[i] = 0.0f;
    m.m[2] = 1.0f;  // x' = z
    m.m[5] = 1.0f;  // y' = y
    m.m[8] = 1.0f;  // z' = x
    m.m[15] = 1.0f;
    s.transform(Mat4::translation(0.5f * (x0 + x1), 0.0f, 0.0f) * m);
    return s;
}

void buildShell(MeshSurface& walls, MeshSurface& wood, MeshSurface& fittings) {
    const float H = kHallHeight, S = kStudyHeight;
    const std::vector<Opening> west = {kHallWindowNorth, kHallWindowSouth};
    const std::vector<Opening> north = {kStudyDoor};
    const std::vector<Opening> south = {kFrontDoor, kSouthWindow};
    const std::vector<Opening> east = {kUpperDoor};
    // The hall.
    wallFace(walls, {kHallWest, kHallNorth}, {kHallWest, kHallSouth}, Vec3(1, 0, 0), H, kWall, west, true);
    wallFace(walls, {kHallEast, kHallNorth}, {kHallEast, kHallSouth}, Vec3(-1, 0, 0), H, kWall, east, true);
    wallFace(walls, {kHallWest, kHallNorth}, {kBreastWest, kHallNorth}, Vec3(0, 0, 1), H, kWall, {}, false);
    wallFace(walls, {kBreastEast, kHallNorth}, {kHallEast, kHallNorth}, Vec3(0, 0, 1), H, kWall, north, true);
    wallFace(walls, {kHallWest, kHallSouth}, {kHallEast, kHallSouth}, Vec3(0, 0, -1), H, kWall, south, true);
    // The chimney breast with the firebox opening.
    wallFace(walls, {kBreastWest, kBreastFront}, {kBreastEast, kBreastFront}, Vec3(0, 0, 1), H,
             kBreastFront - kHallNorth, {kFirebox}, true);
    quad(walls, Vec3(kBreastWest, 0, kHallNorth), Vec3(kBreastWest, 0, kBreastFront),
         Vec3(kBreastWest, H, kBreastFront), Vec3(kBreastWest, H, kHallNorth), Vec3(-1, 0, 0));
    quad(walls, Vec3(kBreastEast, 0, kHallNorth), Vec3(kBreastEast, 0, kBreastFront),
         Vec3(kBreastEast, H, kBreastFront), Vec3(kBreastEast, H, kHallNorth), Vec3(1, 0, 0));
    // The study.
    wallFace(walls, {kStudyWest, kStudyNorth}, {kStudyWest, kStudySouth}, Vec3(1, 0, 0), S, kWall,
             {kStudyWindow}, true);
    wallFace(walls, {kStudyEast, kStudyNorth}, {kStudyEast, kStudySouth}, Vec3(-1, 0, 0), S, kWall, {},
             false);
    wallFace(walls, {kStudyWest, kStudyNorth}, {kStudyEast, kStudyNorth}, Vec3(0, 0, 1), S, kWall, {}, false);
    wallFace(walls, {kStudyWest, kStudySouth}, {kStudyEast, kStudySouth}, Vec3(0, 0, -1), S, kWall, north,
             false);

    // Floors, ceilings and the study door's threshold.
    slab(wood, kHallWest, kHallEast, kHallNorth, kHallSouth, 0.0f, true);
    slab(wood, kStudyWest, kStudyEast, kStudyNorth, kStudySouth, 0.0f, true);
    slab(wood, kStudyDoor.from, kStudyDoor.to, kStudySouth, kHallNorth, 0.0f, true);
    slab(wood, kHallWest, kHallEast, kHallNorth, kHallSouth, H, false);
    slab(wood, kStudyWest, kStudyEast, kStudyNorth, kStudySouth, S, false);
    // Beams across the hall and a cornice round both rooms.
    for (float z : {-1.8f, 0.0f, 1.8f})
        board(wood, Vec3(kHallWest, H - 0.28f, z - 0.12f), Vec3(kHallEast, H, z + 0.12f), 0.02f);
    trim(wood, false, kHallWest, 1.0f, kHallNorth, kHallSouth, H - 0.16f, H, 0.07f, 0.03f);
    trim(wood, false, kHallEast, -1.0f, kHallNorth, kHallSouth, H - 0.16f, H, 0.07f, 0.03f);
    trim(wood, true, kHallNorth, 1.0f, kHallWest, kBreastWest, H - 0.16f, H, 0.07f, 0.03f);
    trim(wood, true, kBreastFront, 1.0f, kBreastWest, kBreastEast, H - 0.16f, H, 0.07f, 0.03f);
    trim(wood, true, kHallNorth, 1.0f, kBreastEast, kHallEast, H - 0.16f, H, 0.07f, 0.03f);
    trim(wood, true, kHallSouth, -1.0f, kHallWest, kHallEast, H - 0.16f, H, 0.07f, 0.03f);
    trim(wood, false, kStudyWest, 1.0f, kStudyNorth, kStudySouth, S - 0.12f, S, 0.06f, 0.025f);
    trim(wood, false, kStudyEast, -1.0f, kStudyNorth, kStudySouth, S - 0.12f, S, 0.06f, 0.025f);
    trim(wood, true, kStudyNorth, 1.0f, kStudyWest, kStudyEast, S - 0.12f, S, 0.06f, 0.025f);
    trim(wood, true, kStudySouth, -1.0f, kStudyWest, kStudyEast, S - 0.12f, S, 0.06f, 0.025f);
    // Skirting.
    skirting(wood, false, kHallWest, 1.0f, kHallNorth, kHallSouth, {});
    skirting(wood, false, kHallEast, -1.0f, kHallNorth, kLandingSouth, {});
    skirting(wood, false, kHallEast, -1.0f, kStairFoot + 0.1f, kHallSouth, {});
    skirting(wood, true, kHallNorth, 1.0f, kHallWest, kBreastWest, {});
    skirting(wood, true, kHallNorth, 1.0f, kBreastEast, kHallEast, north);
    skirting(wood, true, kHallSouth, -1.0f, kHallWest, kHallEast, south);
    skirting(wood, false, kStudyWest, 1.0f, kStudyNorth, kStudySouth, {});
    skirting(wood, false, kStudyEast, -1.0f, kStudyNorth, kStudySouth, {});
    skirting(wood, true, kStudyNorth, 1.0f, kStudyWest, kStudyEast, {});
    skirting(wood, true, kStudySouth, -1.0f, kStudyWest, kStudyEast, north);
    // Window and door frames.
    for (const Opening& o : west) openingFrame(wood, false, kHallWest, 1.0f, kWall, o, true);
    openingFrame(wood, false, kStudyWest, 1.0f, kWall, kStudyWindow, true);
    openingFrame(wood, true, kHallSouth, -1.0f, kWall, kSouthWindow, true);
    openingFrame(wood, true, kHallSouth, -1.0f, kWall, kFrontDoor, false);
    openingFrame(wood, true, kHallNorth, 1.0f, kWall, kStudyDoor, false);
    openingFrame(wood, true, kStudySouth, -1.0f, kWall, kStudyDoor, false);
    openingFrame(wood, false, kHallEast, -1.0f, kWall, kUpperDoor, false);
    // The stairs' fixed structure: two stringers and the landing.
    wood.append(stringer(kStairWest - 0.06f, kStairWest));
    wood.append(stringer(kHallEast - 0.05f, kHallEast));
    board(wood, Vec3(kStairWest - 0.06f, kLandingHeight - kLandingThickness, kHallNorth),
          Vec3(kHallEast, kLandingHeight, kLandingSouth), 0.01f);
    // Fixed furniture in wood: the column under the landing, the study's
    // bookcases, desk and long-case clock (its pendulum swings in the scene).
    auto placed = [&](MeshSurface piece, float x, float z, float heading) {
        piece.transform(Mat4::translation(x, 0.0f, z) * Mat4::rotationY(heading));
        fittings.append(piece);
    };
    placed(HousePieces::column(), kColumnX, kColumnZ, 0.0f);
    placed(HousePieces::bookshelf(), kBookcaseWest, kStudyNorth, 0.0f);
    placed(HousePieces::bookshelf(), kBookcaseEast, kStudyNorth, 0.0f);
    placed(HousePieces::desk(), kDeskX, kDeskZ, 0.0f);
    placed(HousePieces::clockCase(), kStudyEast, kClockZ, -1.5707964f);
}

bool writeHouseMesh(const std::string& dataDir) {
    MeshSurface walls, wood, fittings;
    buildShell(walls, wood, fittings);
    walls.boxUVs(1.0f);
    walls.computeTangents();
    // The boards, beams and trim in the atlas's aged planks; the fixed
    // furniture comes dressed in its own materials.
    wood.boxUVs(1.0f);
    FurnitureAtlas::dress(wood, FurnitureAtlas::Boards);
    wood.append(fittings);

    MeshBuilder mesh;
    mesh.beginPart("shell walls");
    mesh.add(walls, planToWorld());
    mesh.beginPart("shell woodwork");
    mesh.add(wood, planToWorld());

    struct Piece {
        int32_t bin;
        const char* label;
        MeshSurface (*make)();
    };
    const Piece pieces[] = {
        {Chair, "chair", HousePieces::chair},
        {DiningTable, "dining table", HousePieces::diningTable},
        {Armchair, "armchair", HousePieces::armchair},
        {Sofa, "sofa", HousePieces::sofa},
        {CoffeeTable, "coffee table", HousePieces::coffeeTable},
        {Rug, "rug", HousePieces::rug},
        {FloorLamp, "floor lamp", HousePieces::floorLamp},
        {DeskLamp, "desk lamp", HousePieces::deskLamp},
        {Fireplace, "fireplace", HousePieces::fireplace},
        {Logs, "logs", HousePieces::logs},
        {Flames, "flames", HousePieces::flames},
        {StairPair, "stair pair", HousePieces::stairPair},
        {Banister, "banister", HousePieces::banister},
        {Balustrade, "balustrade", HousePieces::balustrade},
        {Column, "column", HousePieces::column},
        {Door, "door", HousePieces::door},
        {Bookshelf, "bookshelf", HousePieces::bookshelf},
        {Desk, "desk", HousePieces::desk},
        {ClockCase, "clock case", HousePieces::clockCase},
        {Pendulum, "pendulum", HousePieces::pendulum},
        {PictureFrame, "picture frame", HousePieces::pictureFrame},
        {Mirror, "mirror", HousePieces::mirror},
        {Curtains, "curtains", HousePieces::curtains},
        {Chandelier, "chandelier", HousePieces::chandelier},
        {Sideboard, "sideboard", HousePieces::sideboard},
        {Trunk, "trunk", HousePieces::trunk},
        {Candlestick, "candlestick", HousePieces::candlestick},
        {WallPanel, "wall panel", HousePieces::wallPanel},
        {Beam, "beam", HousePieces::beam},
        {WindowFrame, "window frame", HousePieces::windowFrame},
        {Arch, "arch", HousePieces::arch},
        {Crate, "crate", HousePieces::crate},
    };
    const Mat4 scale = Mat4::scaling(kUnitsPerMetre, kUnitsPerMetre, kUnitsPerMetre);
    for (const Piece& p : pieces) {
        if (mesh.partCount() != p.bin) {
            std::fprintf(stderr, "house mesh: %s would be part %d, not %d\n", p.label, mesh.partCount(),
                         p.bin);
            return false;
        }
        mesh.beginPart(p.label);
        mesh.add(p.make(), scale);
    }
    return mesh.write(dataDir + "/models/house.rmzh");
}

}  // namespace

QM_CONTENT_GENERATOR("house-mesh", writeHouseMesh);

}  // namespace qmgen
