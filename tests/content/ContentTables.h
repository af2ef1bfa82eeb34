#pragma once
// What the content checks hold the generated content to. A part adds its rows
// here when it adds its content; the checks in ContentChecksTest.cpp need no
// change.
//
// kSceneRanges: every createObjects call of a part, as (scene file under
// data/scenes/, mesh, first, end). The mesh is its manifest name, or a file
// under data/models/ (a name ending in ".rmsh"/".rmzh") for content the demo
// does not load. Each range must lie inside the scene, every object layer in
// it must name a bin of the mesh (createObjects refuses the whole range
// otherwise), and every item's parent must lie in the same range (a parent
// outside it silently hangs the item under the root).
//
// kImpostorPairs: meshes one vertex array draws the other's bin with (Tunnel
// draws the "walker" bin of the "road_orig.lwo" layer while the "road" array
// is bound): that bin must be the same bytes in both, with the scene item
// that names it.
//
// kPartNames: every program, texture and mesh name a part looks up; each
// must be in the manifest (or registered by the demo itself, kDemoRegistered).
//
// The rows the scene-file parts will add with their content:
//     {"pinhead.lwz", "house", 1, 27},    {"house.lwz", "house", 1, 49},
#include <vector>

namespace contenttest {

struct SceneRange {
    const char* scene;
    const char* mesh;
    int first;
    int end;
};

struct ImpostorPair {
    const char* scene;       // the scene whose item names the shared layer
    const char* objectFile;  // the item's name, e.g. "road_orig.lwo"
    int layer;               // its layer: bin layer - 1 of both meshes
    const char* drawnMesh;   // the mesh the item was created for ("walker")
    const char* boundMesh;   // the mesh whose vertex array is bound ("road")
};

struct PartNames {
    const char* part;
    std::vector<const char*> programs;
    std::vector<const char*> textures;
    std::vector<const char*> meshes;
};

// The toolkit's worked example: the stage null and every object below it.
inline const SceneRange kSceneRanges[] = {
    {"showcase.lwz", "showcase.rmzh", 8, 29},
    // PinHead: the dark room.
    {"pinhead.lwz", "house", 1, 27},
    // House: its furniture and moving pieces.
    {"house.lwz", "house", 1, 49},
    // Tunnel: the walkers and the road's mirror layer, then the street in its two materials.
    {"tunnel.lwz", "walker", 0, 17},
    {"tunnel.lwz", "road", 18, 37},
    {"tunnel.lwz", "road", 37, 142},
};

inline const std::vector<ImpostorPair> kImpostorPairs = {
    {"tunnel.lwz", "road_orig.lwo", 4, "walker", "road"},
};

// Textures the demo registers itself (procedural, or written by a part).
inline const std::vector<const char*> kDemoRegistered = {"qm_gradient", "random_normals", "curl_vel_2d",
                                                         "curl_vel_3d", "dance_tbo"};

inline const PartNames kPartNames[] = {
    {"Intro",
     {"marrow/sphere", "marrow/dance", "marrow/geometry_dot3", "shadows/spotlight"},
     {"cube-diff", "cube-spec", "cube-dot3", "dance_tbo", "qm_gradient"},
     {"cubes"}},
    {"Flow",
     {"marrow/updateflow", "marrow/drawflow", "marrow/drawshape", "marrow/greetings"},
     {"curl_vel_2d", "circle", "credits", "greetings", "qm_gradient"},
     {}},
    {"House",
     {"marrow/voxelscape", "marrow/vs_draw", "marrow/dust", "deferred/geometry_dot3"},
     {"furniture-diff", "furniture-spec", "furniture-dot3", "housewall-diff", "housewall-spec",
      "default-dot3", "cube2-diff", "cube2-spec", "cube2-dot3", "normal_depth", "pointlight", "saltogpepper",
      "qm_gradient"},
     {"house", "cubes"}},
    {"Tunnel",
     {"marrow/voxelscape", "marrow/vs_draw", "deferred/geometry_dot3", "marrow/volslice2", "marrow/dust",
      "marrow/loading", "marrow/sky", "marrow/street", "marrow/glow", "deferred/projectivelight_shadow",
      "deferred/spotlight", "shadows/spotlight"},
     {"walker-diff",     "walker-spec",      "default-dot3",    "street-diff",
      "street-spec",     "street-dot3",      "metal-diff",      "metal-spec",
      "metal-dot3",      "cube2-diff",       "cube2-spec",      "cube2-dot3",
      "white",           "circle",           "pointlight",      "saltogpepper",
      "endtext",         "diffuse_specular", "normal_depth",    "spotlight_sm_01",
      "spotlight_sm_02", "spotlight_sm_03",  "spotlight_sm_04", "qm_gradient"},
     {"walker", "road", "street-glow", "cubes"}},
    // The images the scene-file parts' programs and lights sample, from the toolkit.
    {"scene-file parts (toolkit)",
     {"deferred/geometry_dot3", "deferred/projectivelight", "deferred/projectivelight_shadow",
      "deferred/spotlight_shadow"},
     {"metal-diff",      "metal-spec",       "metal-dot3",      "cube2-diff",
      "cube2-spec",      "cube2-dot3",       "cube2w-diff",     "default-dot3",
      "white",           "saltogpepper",     "particle2",       "projlight",
      "shape",           "line-01",          "circle",          "pointlight",
      "normal_depth",    "diffuse_specular", "spotlight_sm_01", "spotlight_sm_02",
      "spotlight_sm_03", "spotlight_sm_04"},
     {"cubes"}},
    {"PinHead",
     {"marrow/head", "marrow/pin", "marrow/lines", "marrow/volslice", "marrow/dust", "marrow/vs_draw",
      "marrow/voxelscape", "deferred/geometry_dot3"},
     {"metal-diff", "metal-spec", "metal-dot3", "house2-inv-diff", "house2-spec", "default-dot3",
      "cube2w-diff", "cube2-spec", "cube2-dot3", "diffuse_specular", "normal_depth", "line-01", "projlight",
      "shape", "particle2", "white", "qm_gradient"},
     {"head", "pin", "house", "cubes"}},
};

}  // namespace contenttest
