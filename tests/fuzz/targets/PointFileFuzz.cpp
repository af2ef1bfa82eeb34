// The PinHead's point files, opened by name through the compressed-stream
// reader as the part opens them (plain and gzip inputs go through the same
// code): the voxel points (".vox") and the pins' orientations (".ori"). A
// file that reads has its values touched and is written back; what was
// written must read back to the same values.
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "FuzzTargets.h"
#include "MemoryFile.h"
#include "shared/PointFile.h"

namespace {

int readPoints(const uint8_t* data, size_t size, qm::PointFile::Kind kind, const char* suffix) {
    ember::fuzz::MemoryFile memory(data, size, suffix);
    if (!memory.ok()) return ember::fuzz::kRefused;
    qm::PointFile file(kind);
    if (!file.readFile(memory.path())) return ember::fuzz::kRefused;

    volatile float sum = 0.0f;
    for (float v : file.values()) sum = sum + v;

    std::istringstream again(file.bytes());
    qm::PointFile back(kind);
    if (!back.read(again, "written back")) std::abort();
    if (back.count() != file.count() || back.values().size() != file.values().size()) std::abort();
    if (!file.values().empty() &&
        std::memcmp(back.values().data(), file.values().data(), file.values().size() * sizeof(float)) != 0)
        std::abort();
    return ember::fuzz::kLoaded;
}

}  // namespace

EMBER_FUZZ_TARGET(voxel_points) {
    return readPoints(data, size, qm::PointFile::Voxels, ".vox");
}

EMBER_FUZZ_TARGET(pin_orientations) {
    return readPoints(data, size, qm::PointFile::Orientations, ".ori");
}
