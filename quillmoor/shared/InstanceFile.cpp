/*
 * Reads and writes a little-endian instance file. An animated file starts with a frame table of
 * (first, count) word pairs. Every file then has a stride and record-count header, followed by the
 * records of RecordFloats floats each. createTextureBuffer uploads the records into a GL buffer
 * viewed through a buffer texture. selectFrame picks one frame pair from a float value, wrapping
 * around.
 */
#include "shared/InstanceFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/LittleEndian.h"
#include "core/Logger.h"
#include "core/OutOfMemory.h"
#include "loaders/gzstream.h"
#include "rend/BufferObject.h"
#include "rend/TextureBuffer.h"

namespace qm {

using ember::Logger;
namespace le = ember::le;

bool InstanceFile::read(std::istream& in, bool animated, const std::string& what) {
    return ember::guardAllocations("InstanceFile::read", false, [&]() -> bool {
        std::vector<int32_t> table;
        if (animated) {
            int32_t length = 0;
            if (!le::readInt(in, &length)) {
                Logger::instance().writeFormatted("%s: missing frame table", what.c_str());
                return false;
            }
            // The length counts words, not pairs, so it must be even; MaxFrameTable bounds it
            // before readWords sizes the vector from it.
            if (length <= 0 || length > MaxFrameTable || length % 2 != 0) {
                Logger::instance().writeFormatted("%s: bad frame table length %d", what.c_str(), length);
                return false;
            }
            if (!le::readWords(in, table, static_cast<size_t>(length))) {
                Logger::instance().writeFormatted("%s: frame table cut short", what.c_str());
                return false;
            }
        }
        int32_t fileStride = 0, count = 0;
        if (!le::readInt(in, &fileStride) || !le::readInt(in, &count)) {
            Logger::instance().writeFormatted("%s: missing header", what.c_str());
            return false;
        }
        // Records are four floats each whatever the header claims, so any other
        // stride would make the buffer texture read across record boundaries.
        if (fileStride != RecordBytes) {
            Logger::instance().writeFormatted("%s: bad stride %d", what.c_str(), fileStride);
            return false;
        }
        // Negative counts are refused here, before the cast to size_t, where they would turn into
        // huge sizes.
        if (count < 0 || count > MaxRecords) {
            Logger::instance().writeFormatted("%s: bad record count %d", what.c_str(), count);
            return false;
        }
        std::vector<float> data;
        if (!le::readWords(in, data, static_cast<size_t>(count) * RecordFloats)) {
            Logger::instance().writeFormatted("%s: %d records announced, fewer present", what.c_str(), count);
            return false;
        }
        // Pairs are checked in 64 bits so first + n cannot overflow; with count 10, (8, 3) ends at
        // 11 and is refused, while (8, 2) ends at 10 and passes.
        for (size_t i = 0; i < table.size(); i += 2) {
            const int64_t first = table[i], n = table[i + 1];
            if (first < 0 || n < 0 || first + n > count) {
                Logger::instance().writeFormatted("%s: frame %d outside the records", what.c_str(),
                                                  int(i / 2));
                return false;
            }
        }
        // The members change only after every check has passed, so a failed read leaves the
        // previous contents in place.
        stride = fileStride;
        records.swap(data);
        frames.swap(table);
        return true;
    });
}

bool InstanceFile::readFile(const std::string& path, bool animated) {
    return ember::guardAllocations("InstanceFile::readFile", false, [&]() -> bool {
        ember::gzifstream in(path.c_str());
        if (!in.good()) {
            Logger::instance().writeFormatted("Unable to open instance file %s", path.c_str());
            return false;
        }
        // path also serves as the name in read's log lines.
        return read(in, animated, path);
    });
}

bool InstanceFile::write(std::ostream& out, bool animated) const {
    // animated must match the flag used for reading, since the file carries no marker telling
    // whether a frame table is present.
    if (animated) {
        le::writeInt(out, static_cast<int32_t>(frames.size()));
        for (int32_t v : frames) le::writeInt(out, v);
    }
    le::writeInt(out, stride);
    le::writeInt(out, recordCount());
    for (float f : records) le::writeFloat(out, f);
    // The result is the stream state after all writes, so any single failed write makes it false.
    return bool(out);
}

ember::Ref<ember::TextureBuffer> InstanceFile::createTextureBuffer() const {
    ember::Ref<ember::VertexBuffer> buffer(new ember::VertexBuffer());
    buffer->setStride(stride);
    buffer->addAttribute(ember::AttributeSemantic::Position, 0, RecordFloats);
    if (!buffer->create()) {
        Logger::instance().writeLine("InstanceFile::createTextureBuffer() unable to create buffer");
        return {};
    }
    buffer->bind();
    // An empty record list uploads a zero-size buffer with a null data pointer.
    buffer->bufferData(ember::BufferUsage::StaticDraw,
                       static_cast<GLsizeiptr>(records.size() * sizeof(float)),
                       records.empty() ? nullptr : records.data());
    buffer->unbind();
    ember::Ref<ember::TextureBuffer> texture(new ember::TextureBuffer());
    texture->setBuffer(buffer.get());
    return texture;
}

void InstanceFile::selectFrame(const std::vector<int32_t>& frames, float v, int32_t& first, int32_t& count) {
    const uint32_t pairs = static_cast<uint32_t>(frames.size() / 2);
    // An empty table, or one holding a single word, yields the empty range 0, 0.
    if (pairs == 0) {
        first = count = 0;
        return;
    }
    // Truncation toward zero first; the modulo on unsigned values then maps
    // negative frames the way two's complement wraps them.
    const int32_t whole = std::isfinite(v) && std::fabs(v) < 2147483520.0f ? static_cast<int32_t>(v) : 0;
    const uint32_t k = static_cast<uint32_t>(whole) % pairs;
    first = frames[2 * k];
    count = frames[2 * k + 1];
}

}  // namespace qm
