#pragma once
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

namespace ember {

// Every packed file the engine and the demo read or write stores its numbers
// least significant byte first, whatever the machine's own order: 32-bit
// integers and IEEE single floats, and 16-bit indices in meshes. These are
// the only places that turn bytes into values and back.
namespace le {

inline uint16_t load16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t load32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline int32_t loadInt(const unsigned char* p) {
    return static_cast<int32_t>(load32(p));
}

inline float loadFloat(const unsigned char* p) {
    const uint32_t bits = load32(p);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

inline void store16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v & 0xff);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void store32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v & 0xff);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xff);
    p[2] = static_cast<unsigned char>((v >> 16) & 0xff);
    p[3] = static_cast<unsigned char>(v >> 24);
}

inline void storeInt(unsigned char* p, int32_t v) {
    store32(p, static_cast<uint32_t>(v));
}

inline void storeFloat(unsigned char* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    store32(p, bits);
}

// Stream forms: a read that meets the end of the stream returns false and
// leaves *value as it was.
inline bool read32(std::istream& in, uint32_t* value) {
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
    *value = load32(b);
    return true;
}

inline bool readInt(std::istream& in, int32_t* value) {
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
    *value = loadInt(b);
    return true;
}

inline bool readFloat(std::istream& in, float* value) {
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4)) return false;
    *value = loadFloat(b);
    return true;
}

// Reads count 32-bit words (integers or floats) into values, growing it chunk
// by chunk so a damaged count costs memory only for the bytes that are really
// there. False when the stream holds fewer; values then has what was read in
// whole chunks.
template <typename T>
bool readWords(std::istream& in, std::vector<T>& values, size_t count) {
    static_assert(sizeof(T) == 4, "32-bit values");
    constexpr size_t kChunk = 1 << 16;
    values.clear();
    std::vector<unsigned char> bytes;
    while (values.size() < count) {
        const size_t n = count - values.size() < kChunk ? count - values.size() : kChunk;
        bytes.resize(n * 4);
        if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) return false;
        const size_t base = values.size();
        values.resize(base + n);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t w = load32(&bytes[4 * i]);
            std::memcpy(&values[base + i], &w, 4);
        }
    }
    return true;
}

// Writes report the stream's state after the write.
inline bool write16(std::ostream& out, uint16_t v) {
    unsigned char b[2];
    store16(b, v);
    return static_cast<bool>(out.write(reinterpret_cast<const char*>(b), 2));
}

inline bool write32(std::ostream& out, uint32_t v) {
    unsigned char b[4];
    store32(b, v);
    return static_cast<bool>(out.write(reinterpret_cast<const char*>(b), 4));
}

inline bool writeInt(std::ostream& out, int32_t v) {
    return write32(out, static_cast<uint32_t>(v));
}

inline bool writeFloat(std::ostream& out, float v) {
    unsigned char b[4];
    storeFloat(b, v);
    return static_cast<bool>(out.write(reinterpret_cast<const char*>(b), 4));
}

}  // namespace le
}  // namespace ember
