// Meshes, plain and gzip-compressed: everything the loader checks and builds
// before a GL buffer exists (readMeshData and the software mesh with its
// triangles), opened by name as the demo opens them.
#include "FuzzTargets.h"
#include "MemoryFile.h"
#include "loaders/RAWMeshLoader.h"

namespace {

int loadAs(const uint8_t* data, size_t size, const char* suffix) {
    ember::fuzz::MemoryFile file(data, size, suffix);
    if (!file.ok()) return ember::fuzz::kRefused;
    ember::Ref<ember::RAWMeshLoader> loader(new ember::RAWMeshLoader);
    ember::Ref<ember::SoftwareMesh> mesh = loader->loadSoftwareMesh(file.path());
    if (!mesh) return ember::fuzz::kRefused;
    volatile float sum = 0.0f;
    for (uint32_t i = 0; i < mesh->vertexCount; ++i) sum = sum + mesh->position(i).x;
    return ember::fuzz::kLoaded;
}

}  // namespace

EMBER_FUZZ_TARGET(mesh) {
    return loadAs(data, size, ".rmsh");
}

EMBER_FUZZ_TARGET(mesh_gz) {
    return loadAs(data, size, ".rmzh");
}
