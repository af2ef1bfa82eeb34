/*
 * Builds test input files in memory: PNG images through libpng, JPEG images through libjpeg, gzip
 * files through zlib, and mesh files in a little-endian block format written by hand. The image
 * and mesh builders take a spec of the content and return a byte vector, which writeFile or
 * writeGzip then puts on disk for the loaders under test. pngChunkOffsets, jpegMarkerOffsets and
 * meshBlockOffsets report where each block of an encoded file starts, so a test can damage or
 * compare a single block. fixPngChunkCrc restores a PNG chunk's checksum after its bytes are
 * edited. LogCapture points the shared logger at a file for its lifetime so a test can read back
 * what was logged.
 */
#include "LoaderFixtures.h"

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/Logger.h"

namespace loadertest {

// Opens the shared Logger on path_ when constructed, and the destructor closes it, so what gets
// captured is bounded by the object's scope.
LogCapture::LogCapture(const std::string& path) : path_(path) {
    ember::Logger::instance().open(path_);
}
LogCapture::~LogCapture() {
    ember::Logger::instance().close();
}

// Reads the whole log file back in binary mode; a file that cannot be opened gives an empty
// string.
std::string LogCapture::contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// libpng write callback: appends each block of encoded bytes to the Bytes registered with
// png_set_write_fn. The flush callback has nothing to do because the output is already in memory.
void pngWrite(png_structp png, png_bytep data, png_size_t size) {
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}
void pngFlush(png_structp) {}

// Plain C between setjmp and libpng's jumps; the caller owns out.
bool encodePngInto(const PngSpec* spec, png_bytep* rows, Bytes* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns zero on the first pass; on any later error libpng jumps back here with a
    // non-zero value, which lands in the cleanup and a false result.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, pngWrite, pngFlush);
    png_set_IHDR(png, info, spec->width, spec->height, spec->bitDepth, spec->colorType,
                 spec->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // PLTE entries are RGB triples, so the palette needs 3 bytes per entry; any trailing bytes are
    // dropped.
    if (spec->colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(spec->palette.data()),
                     static_cast<int>(spec->palette.size() / 3));
    if (!spec->transparency.empty())
        png_set_tRNS(png, info, spec->transparency.data(), static_cast<int>(spec->transparency.size()),
                     nullptr);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

Bytes encodePng(const PngSpec& spec) {
    Bytes out;
    // Samples per pixel indexed by libpng colour type: grey 0 → 1, RGB 2 → 3, palette 3 → 1,
    // grey+alpha 4 → 2, RGBA 6 → 4. The unused slots hold 0.
    const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    const size_t bits = size_t(spec.width) * channels[spec.colorType] * spec.bitDepth;
    // Rows are tightly packed and rounded up to whole bytes. RGB at width 5 and 8 bits is 120
    // bits, or 15 bytes; grey at width 4 and 16 bits is 8 bytes; 1-bit grey at width 3 is 1 byte.
    const size_t rowBytes = (bits + 7) / 8;
    // Too few pixel bytes for the stated size returns an empty vector, and extra bytes are
    // ignored.
    if (spec.rows.size() < rowBytes * spec.height) return out;
    std::vector<png_bytep> rows(spec.height);
    for (uint32_t y = 0; y < spec.height; ++y)
        rows[y] = const_cast<png_bytep>(spec.rows.data() + y * rowBytes);
    // Any output produced before a libpng error is discarded, so every failure shows as an empty
    // vector.
    if (!encodePngInto(&spec, rows.data(), &out)) out.clear();
    return out;
}

Bytes encodeJpeg(uint32_t width, uint32_t height, int components, const Bytes& pixels, int quality) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows buffer itself and sets size once compression finishes; the copy
    // below then frees it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        // pixels must hold height rows of width * components bytes with no padding. Rows are
        // passed one at a time, starting from next_scanline.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(info.next_scanline) * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

bool writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Returns true only if the open and the whole write succeeded. Truncating first means a
    // shorter rewrite leaves no stale tail.
    return static_cast<bool>(out);
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeGzip(const std::string& path, const Bytes& bytes) {
    gzFile file = gzopen(path.c_str(), "wb");
    if (!file) return false;
    // gzwrite is skipped for empty input. The call counts as a success only if every byte was
    // written and gzclose, which flushes the compressed tail, returns Z_OK.
    const int written = bytes.empty() ? 0 : gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
    return gzclose(file) == Z_OK && written == static_cast<int>(bytes.size());
}

static uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

std::vector<size_t> pngChunkOffsets(const Bytes& png) {
    std::vector<size_t> offsets;
    // Chunks start after the 8-byte signature and each takes 4 length + 4 type + data + 4 CRC
    // bytes. For example, IHDR (13 data bytes) at 8 puts the next chunk at 33. A chunk is listed
    // only while at least 12 bytes remain from its start.
    size_t at = 8;
    while (at + 12 <= png.size()) {
        offsets.push_back(at);
        at += 12 + be32(png.data() + at);
    }
    return offsets;
}

void fixPngChunkCrc(Bytes& png, size_t offset) {
    const uint32_t length = be32(png.data() + offset);
    // The CRC covers the type and data (length + 4 bytes after the length field) and is stored
    // big-endian right after the data. offset must be a chunk start such as pngChunkOffsets
    // returns.
    const uLong crc = crc32(0, png.data() + offset + 4, length + 4);
    uint8_t* p = png.data() + offset + 8 + length;
    p[0] = uint8_t(crc >> 24);
    p[1] = uint8_t(crc >> 16);
    p[2] = uint8_t(crc >> 8);
    p[3] = uint8_t(crc);
}

std::vector<size_t> jpegMarkerOffsets(const Bytes& jpeg) {
    std::vector<size_t> offsets;
    size_t at = 0;
    // Walks segments while each starts with 0xFF. A segment's 2-byte big-endian length counts
    // itself but not the marker, so an APP0 of length 16 at 2 puts the next marker at 20.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        offsets.push_back(at);
        const uint8_t marker = jpeg[at + 1];
        if (marker == 0xD8) {  // SOI has no length
            at += 2;
            continue;
        }
        const size_t length = (size_t(jpeg[at + 2]) << 8) | jpeg[at + 3];
        at += 2 + length;
        if (marker == 0xDA) break;  // entropy-coded data follows the scan header
    }
    // The final offset is where the walk stopped, if it lies inside the buffer: after a scan
    // header this is the first byte of entropy-coded data.
    if (at < jpeg.size()) offsets.push_back(at);
    return offsets;
}

// Bytes per vertex from the flag bits: 1 and 2 add 12 each, 4 adds 16, 8 adds 8, 16 adds 4, and
// any other bit adds nothing. For example, 0x3B (1+2+8+16+32) gives 36.
int strideOf(uint32_t flags) {
    return (flags & 1 ? 12 : 0) + (flags & 2 ? 12 : 0) + (flags & 4 ? 16 : 0) + (flags & 8 ? 8 : 0) +
           (flags & 16 ? 4 : 0);
}

MeshSpec simpleMesh(uint32_t flags, uint32_t vertexCount, uint16_t indexSize) {
    MeshSpec spec;
    spec.flags = flags;
    const int stride = strideOf(flags);
    spec.vertexData.resize(size_t(vertexCount) * stride);
    for (size_t i = 0; i < spec.vertexData.size(); ++i) spec.vertexData[i] = uint8_t(i * 7 + 3);
    spec.indexSize = indexSize;
    // Only whole triangles get indices, so 10 vertices give indices 0..8. Fewer than 3 vertices
    // give no indices and no bin.
    const uint32_t triangles = vertexCount / 3;
    for (uint32_t i = 0; i < triangles * 3; ++i) spec.indices.push_back(i);
    if (!spec.indices.empty())
        spec.bins.push_back({0, 7, uint32_t(spec.indices.size()), 0, triangles * 3 - 1, 4});
    return spec;
}

namespace {
// Little-endian writers; put16 keeps only the low 16 bits of v.
void put16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(Bytes& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void putTag(Bytes& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

struct Encoded {
    Bytes bytes;
    std::vector<size_t> offsets;
};

// mark() records the offset before each block: 0 mesh header, 1 vertex header, 2 vertex data, 3
// index header, 4 index data, 5 bin header, 6 bin records, then the optional skin blocks, and last
// the total length. A count left at zero in the spec is derived from the contents, while a
// non-zero count is written as given even when it disagrees.
Encoded encode(const MeshSpec& s) {
    Encoded e;
    Bytes& out = e.bytes;
    auto mark = [&] { e.offsets.push_back(out.size()); };
    const int stride = strideOf(s.flags);
    mark();
    putTag(out, s.meshTag);
    put16(out, s.meshVersion);
    put16(out, 0);
    mark();
    putTag(out, s.vertexTag);
    put16(out, s.vertexVersion);
    put16(out, 0);
    put32(out, s.flags);
    // Derived vertex count is the number of whole vertices in vertexData, or 0 when stride is 0;
    // for example, 100 bytes at stride 36 gives 2.
    put32(out, s.vertexCount ? s.vertexCount : (stride ? uint32_t(s.vertexData.size() / stride) : 0));
    mark();
    out.insert(out.end(), s.vertexData.begin(), s.vertexData.end());
    mark();
    putTag(out, s.indexTag);
    put16(out, s.indexVersion);
    put16(out, s.indexSize);
    put32(out, s.indexCount ? s.indexCount : uint32_t(s.indices.size()));
    mark();
    for (uint32_t index : s.indices) {
        // Indices take 4 bytes when indexSize is 4 and 2 bytes for any other value.
        if (s.indexSize == 4)
            put32(out, index);
        else
            put16(out, index);
    }
    mark();
    putTag(out, s.binTag);
    put16(out, s.binVersion);
    put16(out, 0);
    put32(out, s.binCount ? s.binCount : uint32_t(s.bins.size()));
    mark();
    for (const MeshSpec::Bin& b : s.bins) {
        put32(out, b.first);
        put32(out, b.reserved);
        put32(out, b.count);
        put32(out, b.minIndex);
        put32(out, b.maxIndex);
        put32(out, b.primitive);
    }
    if (s.writeSkin) {
        mark();
        putTag(out, s.skinTag);
        // Unlike the other headers, the skin version is a full 32-bit field with no padding after
        // it.
        put32(out, s.skinVersion);
        put32(out, s.boneCount ? s.boneCount : uint32_t(s.bones.size()));
        put32(out, s.entryCount ? s.entryCount : uint32_t(s.entries.size()));
        mark();
        for (const std::string& bone : s.bones) {
            // Each bone name fills exactly 128 bytes: shorter names are zero-padded and longer
            // ones are cut at 128 with no terminator.
            Bytes name(128, 0);
            std::memcpy(name.data(), bone.data(), std::min<size_t>(bone.size(), 128));
            out.insert(out.end(), name.begin(), name.end());
        }
        mark();
        for (const MeshSpec::Entry& entry : s.entries) {
            put32(out, entry.a);
            put32(out, entry.b);
            uint32_t bits;
            // The weight's float bit pattern is written as a 32-bit little-endian integer.
            std::memcpy(&bits, &entry.w, 4);
            put32(out, bits);
        }
    }
    mark();
    return e;
}
}  // namespace

Bytes encodeMesh(const MeshSpec& spec) {
    return encode(spec).bytes;
}
// Runs the whole encoding again only to return its offsets, which therefore line up with
// encodeMesh output for the same spec.
std::vector<size_t> meshBlockOffsets(const MeshSpec& spec) {
    return encode(spec).offsets;
}

}  // namespace loadertest
