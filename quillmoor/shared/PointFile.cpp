/*
 * Converts between the two little-endian point file layouts and an in-memory float array. read
 * parses and checks a stream; readFile opens a path through gzifstream and hands the stream to
 * read; bytes writes the current values back in the same layout; createTextureBuffer copies the
 * values into a GPU buffer wrapped as a buffer texture. count is derived from the array's length,
 * so read, bytes and the accessors agree through it.
 */
#include "shared/PointFile.h"

#include <algorithm>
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

int32_t PointFile::count() const {
    // Integer division, so a partial trailing record is not counted: ten floats in a voxel file
    // give count 2.
    return static_cast<int32_t>(values_.size() / static_cast<size_t>(floatsPerRecord()));
}

bool PointFile::read(std::istream& in, const std::string& what) {
    return ember::guardAllocations("PointFile::read", false, [&]() -> bool {
        // Only used in the refusal messages, so the log says "points" or "records" to match the
        // kind.
        const char* noun = kind_ == Voxels ? "points" : "records";
        uint32_t count = 0;
        Grid grid;
        if (kind_ == Voxels) {
            // The tag, the grid's cell counts, the count, the cell size: only
            // the count is used, but all of it must be there.
            unsigned char header[VoxelHeaderBytes];
            // The whole 32-byte header is read at once: the tag at bytes 0 to 3, the cells at 4, 8
            // and 12, the count at 16 and the cell sizes at 20, 24 and 28.
            if (!in.read(reinterpret_cast<char*>(header), VoxelHeaderBytes)) {
                Logger::instance().writeFormatted("%s: header cut short", what.c_str());
                return false;
            }
            for (int i = 0; i < 3; ++i) {
                grid.cells[i] = static_cast<int32_t>(le::load32(header + 4 + 4 * i));
                // The cell size is stored as raw float bits; memcpy moves them into the float
                // without a numeric conversion.
                const uint32_t bits = le::load32(header + 20 + 4 * i);
                std::memcpy(&grid.cellSize[i], &bits, 4);
            }
            count = le::load32(header + 16);
        } else if (!le::read32(in, &count)) {
            Logger::instance().writeFormatted("%s: missing record count", what.c_str());
            return false;
        }
        // Both limits come to 64 MiB of floats: 4,194,304 points of 4 floats, or 1,048,576 records
        // of 16 floats, at 4 bytes each.
        const uint32_t limit = static_cast<uint32_t>(kind_ == Voxels ? MaxVoxels : MaxOrientations);
        if (count > limit) {
            Logger::instance().writeFormatted("%s: %u %s announced, more than %u", what.c_str(), count, noun,
                                              limit);
            return false;
        }
        std::vector<float> data;
        // The product is taken in size_t so that it cannot wrap. For example, 3 voxel points need
        // 12 floats, which is 48 bytes after the 32-byte header.
        if (!le::readWords(in, data, size_t(count) * size_t(floatsPerRecord()))) {
            Logger::instance().writeFormatted("%s: %u %s announced, fewer present", what.c_str(), count,
                                              noun);
            return false;
        }
        // Bytes behind the last record mean the count is not the file's.
        if (in.peek() != std::char_traits<char>::eof()) {
            Logger::instance().writeFormatted("%s: %u %s announced, more present", what.c_str(), count, noun);
            return false;
        }
        // The members change only here, after every check has passed. An orientation read also
        // resets grid_ to the zero Grid built above.
        values_.swap(data);
        grid_ = grid;
        return true;
    });
}

bool PointFile::readFile(const std::string& path) {
    return ember::guardAllocations("PointFile::readFile", false, [&]() -> bool {
        ember::gzifstream in(path.c_str());
        if (!in.good()) {
            Logger::instance().writeFormatted("Unable to open point file %s", path.c_str());
            return false;
        }
        return read(in, path);
    });
}

// Writes each header word through le::store32, so the output is little-endian whatever the host's
// byte order.
std::string PointFile::bytes() const {
    std::string out;
    auto word = [&out](uint32_t v) {
        unsigned char b[4];
        le::store32(b, v);
        out.append(reinterpret_cast<const char*>(b), 4);
    };
    auto floatWord = [&word](float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        word(bits);
    };
    if (kind_ == Voxels) {
        // Assigning the tag replaces anything already in out, so the header always starts the
        // string.
        out = "VOXP";
        for (int i = 0; i < 3; ++i) word(static_cast<uint32_t>(grid_.cells[i]));
        word(static_cast<uint32_t>(count()));
        for (int i = 0; i < 3; ++i) floatWord(grid_.cellSize[i]);
    } else {
        word(static_cast<uint32_t>(count()));
    }
    // Only whole records are written. Values from setValues with a partial record, such as 10
    // voxel floats, give count 2 and 8 floats.
    for (size_t i = 0; i < size_t(count()) * size_t(floatsPerRecord()); ++i) floatWord(values_[i]);
    return out;
}

ember::Ref<ember::TextureBuffer> PointFile::createTextureBuffer() const {
    ember::Ref<ember::VertexBuffer> buffer(new ember::VertexBuffer());
    // The stride is 16 bytes for either kind, so an orientation record of 16 floats takes four
    // consecutive RGBA32F texels.
    buffer->setStride(VoxelFloats * 4);
    buffer->addAttribute(ember::AttributeSemantic::Position, 0, VoxelFloats);
    if (!buffer->create()) {
        Logger::instance().writeLine("PointFile::createTextureBuffer() unable to create buffer");
        return {};
    }
    // This is the full array length, including any partial record that count leaves out.
    const size_t size = values_.size() * sizeof(float);
    buffer->bufferData(ember::BufferUsage::StaticDraw, static_cast<GLsizeiptr>(size), nullptr);
    // With no values the mapping and copy are skipped, and the texture wraps a 0-byte buffer.
    if (size > 0) {
        void* target = buffer->map(ember::MapAccess::WriteOnly);
        if (!target) {
            // Unbinds before the early return so that the failed buffer is not left bound.
            buffer->unbind();
            Logger::instance().writeLine("PointFile::createTextureBuffer() unable to map buffer");
            return {};
        }
        std::memcpy(target, values_.data(), size);
        buffer->unmap();
    }
    buffer->unbind();
    ember::Ref<ember::TextureBuffer> texture(new ember::TextureBuffer());
    texture->setBuffer(buffer.get());
    return texture;
}

}  // namespace qm
