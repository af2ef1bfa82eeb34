// LightWave scenes (plain or gzip: the loader tells them apart itself):
// read, then every create operation the demo runs, and the scene animated
// at a few times so the envelopes read from the file are evaluated.
#include "FuzzTargets.h"
#include "LightwaveSceneLoader.h"
#include "MemoryFile.h"
#include "SceneBuilding.h"

EMBER_FUZZ_TARGET(lightwave) {
    using namespace ember;
    fuzz::MemoryFile file(data, size);
    if (!file.ok()) return fuzz::kRefused;
    Ref<LightwaveSceneLoader> loader(new LightwaveSceneLoader(140));
    if (!loader->open(file.path())) return fuzz::kRefused;
    fuzz::buildScene(*loader);
    return fuzz::kLoaded;
}
