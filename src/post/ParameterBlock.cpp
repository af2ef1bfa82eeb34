#include "post/ParameterBlock.h"

#include <cstring>

#include "core/LittleEndian.h"

namespace ember {

namespace {

bool readBytes(std::istream& in, unsigned char* bytes, size_t count) {
    in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
    return static_cast<size_t>(in.gcount()) == count && !in.fail();
}

}  // namespace

bool ParameterBlock::readTag(std::istream& in, const char* tag) {
    unsigned char b[4];
    if (!readBytes(in, b, 4)) return false;
    return std::memcmp(b, tag, 4) == 0;
}

void ParameterBlock::writeTag(std::ostream& out, const char* tag) {
    out.write(tag, 4);
}

bool ParameterBlock::readFloats(std::istream& in, float* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (!le::readFloat(in, &values[i])) return false;
    return true;
}

void ParameterBlock::writeFloats(std::ostream& out, const float* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) le::writeFloat(out, values[i]);
}

bool ParameterBlock::readInts(std::istream& in, int32_t* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (!le::readInt(in, &values[i])) return false;
    return true;
}

void ParameterBlock::writeInts(std::ostream& out, const int32_t* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) le::writeInt(out, values[i]);
}

bool ParameterBlock::readFlags(std::istream& in, bool* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        unsigned char b;
        if (!readBytes(in, &b, 1)) return false;
        values[i] = b != 0;
    }
    return true;
}

void ParameterBlock::writeFlags(std::ostream& out, const bool* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) out.put(values[i] ? '\1' : '\0');
}

}  // namespace ember
