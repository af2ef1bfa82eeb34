// Instance files, plain (".vbo") and animated (".avbo"), opened by name
// through the compressed-stream reader as the Intro opens them, so plain and
// gzip inputs both go through the same code. A file that reads has its
// records touched and is written back; what was written must read back the
// same. Animated files then have frames selected with every kind of
// envelope value, and the records each selected frame names are read from a
// copy of exactly the records' size, so a frame reaching outside them is a
// heap overflow under ASan.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "FuzzTargets.h"
#include "MemoryFile.h"
#include "shared/InstanceFile.h"

namespace {

using qm::InstanceFile;

float touchRecords(const InstanceFile& file) {
    volatile float sum = 0.0f;
    for (float f : file.records) sum = sum + f;
    return sum;
}

void writeAndReadBack(const InstanceFile& file, bool animated) {
    std::stringstream out;
    if (!file.write(out, animated)) std::abort();
    InstanceFile back;
    if (!back.read(out, animated, "written back")) std::abort();
    if (back.records.size() != file.records.size() || back.frames != file.frames) std::abort();
    if (!file.records.empty() &&
        std::memcmp(back.records.data(), file.records.data(), file.records.size() * sizeof(float)) != 0)
        std::abort();
}

void readSelectedFrames(const InstanceFile& file) {
    const size_t floats = file.records.size();
    std::unique_ptr<float[]> records(new float[floats]);
    if (floats) std::memcpy(records.get(), file.records.data(), floats * sizeof(float));
    const float pairs = static_cast<float>(file.frameCount());
    const float values[] = {
        0.0f,    0.5f,      -0.5f,     1.0f,      -1.0f,   pairs - 1.0f,  pairs,          pairs + 0.75f,
        -pairs,  123456.7f, -98765.4f, 2.0e9f,    -2.0e9f, 2147483520.0f, -2147483648.0f, 3.0e9f,
        1.0e30f, -1.0e30f,  INFINITY,  -INFINITY, NAN,     -NAN};
    volatile float sum = 0.0f;
    for (float v : values) {
        int32_t first = -1, count = -1;
        InstanceFile::selectFrame(file.frames, v, first, count);
        for (int64_t r = first; r < int64_t(first) + count; ++r)
            for (int32_t c = 0; c < InstanceFile::RecordFloats; ++c)
                sum = sum + records[static_cast<size_t>(r * InstanceFile::RecordFloats + c)];
        // Without ASan (the replay test) a frame outside the records still fails.
        if (first < 0 || count < 0 || int64_t(first) + count > file.recordCount()) std::abort();
    }
    for (int32_t k = -70000; k <= 70000; k += 997) {
        int32_t first = -1, count = -1;
        InstanceFile::selectFrame(file.frames, static_cast<float>(k), first, count);
        if (first < 0 || count < 0 || int64_t(first) + count > file.recordCount()) std::abort();
    }
}

int readAs(const uint8_t* data, size_t size, bool animated) {
    ember::fuzz::MemoryFile memory(data, size);
    if (!memory.ok()) return ember::fuzz::kRefused;
    InstanceFile file;
    if (!file.readFile(memory.path(), animated)) return ember::fuzz::kRefused;
    touchRecords(file);
    writeAndReadBack(file, animated);
    if (animated) readSelectedFrames(file);
    return ember::fuzz::kLoaded;
}

}  // namespace

EMBER_FUZZ_TARGET(instances) {
    return readAs(data, size, false);
}

EMBER_FUZZ_TARGET(instances_anim) {
    return readAs(data, size, true);
}
