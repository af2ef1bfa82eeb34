#pragma once
// What the parts build from a loaded LightWave scene, on a mesh of four bins
// without GL buffers: every camera, light and object, the transforms cached
// and the scene animated at a few times, so the envelopes read from the file
// are evaluated.
#include <cstdint>
#include <vector>

#include "LightwaveSceneLoader.h"
#include "loaders/Mesh.h"
#include "scene/Camera.h"
#include "scene/Group.h"
#include "scene/Scene.h"

namespace ember::fuzz {

inline void buildScene(LightwaveSceneLoader& loader) {
    std::vector<MeshBin> bins(4);
    for (size_t i = 0; i < bins.size(); ++i) {
        bins[i].firstIndex = static_cast<uint32_t>(30 * i);
        bins[i].indexCount = 30;
        bins[i].maxIndex = 20;
    }
    Ref<Mesh> mesh(new Mesh(nullptr, nullptr, bins));
    Ref<Node> top(new Group());
    std::vector<Ref<Camera>> cameras;
    loader.createCameras(top.get(), cameras, 45, 0.25f, 512);
    loader.createLights(top.get());
    loader.createObjects(top.get(), mesh.get(), 0, 1 << 20, 0);
    loader.findItem("Camera");
    Ref<Scene> scene(new Scene(top.get()));
    scene->cacheTransforms();
    for (float t : {-1.0f, 0.0f, 0.5f, 3.0f, 60.0f, 1.0e6f}) scene->update(t);
}

}  // namespace ember::fuzz
