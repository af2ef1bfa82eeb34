/*
 * Reads and writes the pieces of the effects' parameter blocks: a four-byte tag, then 32-bit words
 * in little-endian order or one byte per flag.
 */
#include "post/ParameterBlock.h"

#include <cstring>

#include "core/LittleEndian.h"

namespace ember {

namespace {

bool readBytes(std::istream& in, unsigned char* bytes, size_t count) {
    in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count));
    // A short read counts as failure whether or not the stream flagged it.
    return static_cast<size_t>(in.gcount()) == count && !in.fail();
}

// Floats and integers alike travel as their 32 bits.
template <class T>
bool readWords(std::istream& in, T* values, int32_t count) {
    static_assert(sizeof(T) == 4, "32-bit values");
    for (int32_t i = 0; i < count; ++i) {
        uint32_t word;
        // On failure the values already read stay written and the rest are left untouched.
        if (!le::read32(in, &word)) return false;
        // The word's bits become the value as they are, so a float round-trips exactly.
        std::memcpy(&values[i], &word, 4);
    }
    return true;
}

template <class T>
void writeWords(std::ostream& out, const T* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        uint32_t word;
        std::memcpy(&word, &values[i], 4);
        le::write32(out, word);
    }
}

}  // namespace

bool ParameterBlock::readTag(std::istream& in, const char* tag) {
    unsigned char b[4];
    if (!readBytes(in, b, 4)) return false;
    // Returns false both on a short read and on a different tag; the tag must have at least four
    // bytes.
    return std::memcmp(b, tag, 4) == 0;
}

void ParameterBlock::writeTag(std::ostream& out, const char* tag) {
    // Writes exactly four bytes, with no terminator.
    out.write(tag, 4);
}

bool ParameterBlock::readFloats(std::istream& in, float* values, int32_t count) {
    return readWords(in, values, count);
}

void ParameterBlock::writeFloats(std::ostream& out, const float* values, int32_t count) {
    writeWords(out, values, count);
}

bool ParameterBlock::readInts(std::istream& in, int32_t* values, int32_t count) {
    return readWords(in, values, count);
}

void ParameterBlock::writeInts(std::ostream& out, const int32_t* values, int32_t count) {
    writeWords(out, values, count);
}

bool ParameterBlock::readFlags(std::istream& in, bool* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        unsigned char b;
        if (!readBytes(in, &b, 1)) return false;
        // Any nonzero byte reads as true.
        values[i] = b != 0;
    }
    return true;
}

void ParameterBlock::writeFlags(std::ostream& out, const bool* values, int32_t count) {
    // Each flag takes one byte, 0 or 1.
    for (int32_t i = 0; i < count; ++i) out.put(values[i] ? '\1' : '\0');
}

}  // namespace ember
