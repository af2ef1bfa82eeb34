// The toolkit's worked example, rendered on a turntable by the toolkit tests
// and read by the content checks: mesh "models/showcase.rmzh" with one part
// per modelling tool, and scene "scenes/showcase.lwz" that places them with
// every item kind, light type, key shape and behaviour the scene writer
// offers. Parts (bins) in order:
//
//   0 crate     bevelled box                 wood
//   1 plinth    bevelled box                 concrete
//   2 column    lathe                        plaster
//   3 lamp      lathe                        metal (polished)
//   4 rail      sweep                        brushed
//   5 panel     bevelled extrusion (arch)    wallpaper
//   6 cushion   Catmull-Clark subdivision    cloth
//   7 bust      sculpted head (SDF)          metal
//   8 slab      bevelled box                 asphalt
//   9-18        a human figure's limbs (SDF), rigged and walking   cloth
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Direction.h"
#include "EnvelopeBuilder.h"
#include "Figures.h"
#include "Generator.h"
#include "LightwaveSceneWriter.h"
#include "MeshBuilder.h"
#include "Primitives.h"
#include "Schedule.h"
#include "SdfSculpt.h"
#include "SongAccents.h"
#include "Subdivision.h"

namespace qmgen {
namespace {

using ember::Envelope;
using ember::Mat4;
using ember::Vec2;
using ember::Vec3;

bool buildMesh(const std::string& file) {
    MeshBuilder mesh;
    mesh.beginPart("crate");
    mesh.add(Primitives::bevelledBox({0.5f, 0.5f, 0.5f}, 0.035f, 4, 1.0f), Mat4::translation(0, 0.5f, 0));
    mesh.beginPart("plinth");
    mesh.add(Primitives::bevelledBox({0.6f, 0.15f, 0.6f}, 0.025f, 4, 1.0f), Mat4::translation(0, 0.15f, 0));

    mesh.beginPart("column");
    // Base, torus-like moulding, tapering shaft, capital, abacus.
    std::vector<Vec2> column = {{0.0f, 0.0f},   {0.34f, 0.0f}, {0.34f, 0.08f}, {0.3f, 0.1f},  {0.3f, 0.12f},
                                {0.27f, 0.16f}, {0.24f, 0.2f}, {0.22f, 0.26f}, {0.2f, 1.7f},  {0.23f, 1.78f},
                                {0.27f, 1.84f}, {0.3f, 1.9f},  {0.34f, 1.92f}, {0.34f, 2.0f}, {0.0f, 2.0f}};
    mesh.add(Primitives::lathe(column, 48, 1.0f, 40.0f));

    mesh.beginPart("lamp");
    std::vector<Vec2> lamp = {{0.0f, 0.0f},   {0.16f, 0.0f}, {0.17f, 0.02f},  {0.15f, 0.04f}, {0.05f, 0.06f},
                              {0.025f, 0.1f}, {0.02f, 0.9f}, {0.035f, 0.93f}, {0.02f, 0.96f}, {0.0f, 0.97f}};
    mesh.add(Primitives::lathe(lamp, 40, 0.5f, 40.0f));
    // The shade: a thin truncated cone with a rolled rim.
    std::vector<Vec2> shade = {{0.09f, 1.12f},  {0.1f, 1.125f}, {0.22f, 0.9f},
                               {0.215f, 0.89f}, {0.2f, 0.9f},   {0.085f, 1.115f}};
    mesh.add(Primitives::lathe(shade, 40, 0.5f, 40.0f));

    mesh.beginPart("rail");
    std::vector<Vec3> path;
    for (int i = 0; i <= 48; ++i) {
        const float t = i / 48.0f;
        path.emplace_back(-1.0f + 2.0f * t, 0.9f + 0.25f * std::sin(t * 6.2831853f),
                          0.3f * std::sin(t * 3.14159265f));
    }
    mesh.add(Primitives::sweep(Primitives::circle(0.035f, 16), path, false, 0.5f));
    // Posts under the rail: a rounded-rectangle section swept straight down.
    for (float x : {-0.9f, 0.0f, 0.9f}) {
        const float t = (x + 1.0f) * 0.5f;
        const float top = 0.9f + 0.25f * std::sin(t * 6.2831853f);
        mesh.add(Primitives::sweep(
            Primitives::roundedRectangle(0.03f, 0.03f, 0.008f, 3),
            {{x, 0.0f, 0.3f * std::sin(t * 3.14159265f)}, {x, top, 0.3f * std::sin(t * 3.14159265f)}}, false,
            0.5f));
    }

    mesh.beginPart("panel");
    // A round-headed arch, bevelled front and back.
    std::vector<Vec2> arch = {{-0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 1.0f}};
    for (int i = 1; i < 24; ++i) {
        const float a = 3.14159265f * i / 24.0f;
        arch.emplace_back(0.5f * std::cos(a), 1.0f + 0.5f * std::sin(a));
    }
    arch.emplace_back(-0.5f, 1.0f);
    mesh.add(Primitives::extrusion(arch, 0.12f, 0.025f, 3, 1.0f, 30.0f));

    mesh.beginPart("cushion");
    MeshSurface cushion = Subdivision::catmullClark(Subdivision::boxCage({0.35f, 0.09f, 0.35f}, 3), 3);
    cushion.boxUVs(0.5f);
    cushion.computeTangents();
    mesh.add(cushion, Mat4::translation(0, 0.09f, 0));

    mesh.beginPart("bust");
    Vec3 lo, hi;
    Figures::headBounds(lo, hi);
    MeshSurface bust = SdfSculpt::mesh(Figures::head(), lo, hi, 0.0025f, 0.05f);
    bust.cylindricalUVs({0, 0, 0}, 0.1f, 0.5f);
    bust.computeTangents();
    mesh.add(bust);

    mesh.beginPart("slab");
    mesh.add(Primitives::bevelledBox({2.0f, 0.08f, 2.0f}, 0.02f, 2, 2.0f), Mat4::translation(0, -0.08f, 0));

    for (const FigureLimb& limb : Figures::humanFigure()) {
        mesh.beginPart(limb.name);
        MeshSurface s = SdfSculpt::mesh(limb.shape, limb.lo, limb.hi, 0.006f, 0.05f);
        s.cylindricalUVs(limb.pivot, 0.1f, 0.25f);
        s.computeTangents();
        mesh.add(s);
    }
    return mesh.write(file);
}

bool buildScene(const std::string& path) {
    LightwaveSceneWriter scene(qm::Schedule::Tempo);
    // A 32-beat example from beat 288 (the House's start).
    Direction direction(scene, 288.0f, 320.0f, songAccents(288.0f, 320.0f));
    const int wide = direction.addCamera("wide");
    const int close = direction.addCamera("close");
    direction.move(wide, 288.0f, {{-6.0f, 2.5f, 7.0f}, {0, 1.0f, 0}}, 304.0f,
                   {{6.0f, 3.0f, 7.0f}, {0, 1.0f, 0}});
    direction.pose(wide, 312.0f, {{7.0f, 3.5f, 0.0f}, {0, 1.0f, 0}}, false);
    direction.pose(wide, 320.0f, {{5.0f, 4.0f, -5.0f}, {0, 1.0f, 0}});
    // Close on the bust (on the plinth, its face at about 0.6 m), drifting across it.
    direction.move(close, 296.0f, {{0.7f, 0.85f, 1.3f}, {0, 0.6f, 0}}, 320.0f,
                   {{-0.8f, 0.8f, 1.2f}, {0, 0.6f, 0}});
    direction.cut(288.0f, wide);
    direction.cut(304.0f, close);
    if (!direction.finish()) return false;

    // Lights of every type the loader builds.
    const int key = scene.addLight("key", LightwaveSceneWriter::Spot);
    scene.item(key).color = {1.0f, 0.7f, 0.28f};
    scene.item(key).intensity = 4.0f;
    scene.item(key).range = 14.0f;
    scene.item(key).coneDegrees = 35.0f;
    scene.item(key).edgeDegrees = 10.0f;
    scene.place(key, {4.0f, 6.0f, 4.0f}, Direction::aimAngles({4.0f, 6.0f, 4.0f}, {0, 0.5f, 0}));
    const int moon = scene.addLight("moon", LightwaveSceneWriter::Distant);
    scene.item(moon).color = {0.25f, 0.84f, 0.9f};
    scene.item(moon).intensity = 0.35f;
    scene.place(moon, {0, 10, 0}, Direction::aimAngles({-3, 10, -4}, {0, 0, 0}));
    const int bulb = scene.addLight("bulb", LightwaveSceneWriter::Point);
    scene.item(bulb).color = {1.0f, 0.6f, 0.2f};
    scene.item(bulb).range = 4.0f;
    // The bulb flickers: a TCB curve through uneven values, oscillating.
    scene.item(bulb).intensityEnvelope = EnvelopeBuilder()
                                             .key(288.0f, 2.0f)
                                             .key(288.5f, 1.4f)
                                             .tcb(0.3f, -0.2f, 0.1f)
                                             .key(289.0f, 2.3f)
                                             .behaviors(Envelope::Oscillate, Envelope::Oscillate)
                                             .build();
    scene.place(bulb, {1.8f, 1.1f, 0.4f}, {0, 0, 0});
    const int strip = scene.addLight("strip", LightwaveSceneWriter::Linear);
    scene.item(strip).color = {0.25f, 0.84f, 0.9f};
    scene.item(strip).range = 3.0f;
    scene.place(strip, {-2.0f, 2.6f, -1.5f}, {1.5707964f, 0, 0});
    const int slide = scene.addLight("slide", LightwaveSceneWriter::Projective);
    scene.item(slide).projImage = "projlight";
    scene.item(slide).range = 12.0f;
    scene.item(slide).coneDegrees = 25.0f;
    scene.item(slide).shadowType = 1;
    // The projector pans across the stage with Hermite keys of explicit slope.
    scene.place(slide, {-4.0f, 5.0f, 3.0f}, Direction::aimAngles({-4.0f, 5.0f, 3.0f}, {0, 0, 0}));
    scene.item(slide).channels[3] = EnvelopeBuilder()
                                        .key(288.0f, 1.9f, Envelope::Hermite)
                                        .tangents(0.0f, 0.2f)
                                        .key(304.0f, 2.6f, Envelope::Hermite)
                                        .tangents(0.2f, 0.0f)
                                        .build();
    const int fixed = scene.addLight("fixedslide", LightwaveSceneWriter::FixedProjective);
    scene.item(fixed).range = 8.0f;
    scene.place(fixed, {3.0f, 4.0f, -3.0f}, Direction::aimAngles({3.0f, 4.0f, -3.0f}, {0, 0, 0}));

    // The stage: a null every object hangs from, turning slowly (linear keys, offset repeat).
    const int first = scene.itemCount();
    const int stage = scene.addNull("stage");
    scene.item(stage).channels[3] = EnvelopeBuilder()
                                        .key(288.0f, 0.0f, Envelope::Linear)
                                        .key(304.0f, 0.5f, Envelope::Linear)
                                        .behaviors(Envelope::OffsetRepeat, Envelope::OffsetRepeat)
                                        .build();
    auto object = [&](int layer, Vec3 at, float heading) {
        const int item = scene.addObjectLayer("showcase.lwo", layer);
        scene.item(item).parent = stage;
        scene.place(item, at, {heading, 0, 0});
        return item;
    };
    const int crate = object(1, {-2.2f, 0.0f, -0.6f}, 0.3f);
    // The crate drops in on beat 292 (stepped dissolve) and settles with a Bezier2 ease.
    scene.item(crate).dissolve =
        EnvelopeBuilder().key(288.0f, 1.0f).key(292.0f, 0.0f, Envelope::Stepped).build();
    scene.item(crate).channels[1] = EnvelopeBuilder()
                                        .key(292.0f, 1.5f, Envelope::Bezier2)
                                        .handles(0.0f, 0.0f, 0.5f, 0.0f)
                                        .key(293.0f, 0.0f, Envelope::Bezier2)
                                        .handles(-0.3f, 0.2f, 0.0f, 0.0f)
                                        .build();
    const int plinth = object(2, {0.0f, 0.0f, 0.0f}, 0.0f);
    object(3, {2.3f, 0.0f, -1.0f}, 0.0f);
    object(4, {1.8f, 0.0f, 0.4f}, 0.0f);
    object(5, {0.0f, 0.0f, -1.8f}, 0.0f);
    object(6, {-2.0f, 0.0f, -2.0f}, 0.4f);
    // The cushion rides on the crate.
    const int cushion = scene.addObjectLayer("showcase.lwo", 7);
    scene.item(cushion).parent = crate;
    scene.place(cushion, {0.0f, 1.0f, 0.0f}, {0, 0, 0});
    // The bust sits on the plinth and turns about its own pivot (a child of the plinth).
    const int bust = scene.addObjectLayer("showcase.lwo", 8);
    scene.item(bust).parent = plinth;
    scene.item(bust).pivot = {0.0f, 0.0f, 0.0f};
    scene.place(bust, {0.0f, 0.3f, 0.0f}, {0, 0, 0});
    scene.item(bust).channels[3] = EnvelopeBuilder()
                                       .key(288.0f, -0.6f)
                                       .ease()
                                       .key(296.0f, 0.6f)
                                       .ease()
                                       .behaviors(Envelope::Oscillate, Envelope::Oscillate)
                                       .build();
    object(9, {0.0f, 0.0f, 0.0f}, 0.0f);
    // The figure walks in place on the slab, a stride every two beats.
    const int walker = scene.addNull("walker");
    scene.item(walker).parent = stage;
    scene.place(walker, {1.3f, 0.0f, 1.5f}, {-0.6f, 0, 0});
    const std::vector<FigureLimb> limbs = Figures::humanFigure();
    const std::vector<int> items = Figures::rig(scene, limbs, "showcase.lwo", 10, walker);
    Figures::walkCycle(scene, limbs, items, 288.0f, 2.0f);
    std::printf("qm-contentgen: showcase scene items %d to %d use mesh \"showcase\"\n", first,
                scene.itemCount() - 1);
    return scene.write(path);
}

bool writeShowcase(const std::string& dataDir) {
    return buildMesh(dataDir + "/models/showcase.rmzh") && buildScene(dataDir + "/scenes/showcase.lwz");
}

}  // namespace

QM_CONTENT_GENERATOR("toolkit-showcase", writeShowcase);

}  // namespace qmgen
