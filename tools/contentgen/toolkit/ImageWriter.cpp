/*
 * Saves tightly packed 8-bit images as PNG (1 to 4 channels) or JPEG (grey or RGB), returning
 * false with a line on stderr on failure. Both writers validate the image, open the file through
 * openForWriting and finish with closeFile. libpng and libjpeg report errors by longjmp back to a
 * setjmp point in each writer. That point frees the codec state and closes the file.
 */
#include "ImageWriter.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <filesystem>

namespace qmgen {

bool Image8::valid() const {
    // Rows have no padding: a 4 x 2 RGB image needs exactly 24 bytes.
    return width > 0 && height > 0 && channels >= 1 && channels <= 4 &&
           pixels.size() == static_cast<size_t>(width) * height * channels;
}

uint8_t toByte(float v) {
    // Clamps to [0, 1] and rounds: 0.5 gives 127.5, rounded to 128; -0.2 gives 0 and 1.3 gives
    // 255.
    return static_cast<uint8_t>(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f));
}

namespace {

// Opens `path` for binary writing, creating its directory first.
FILE* openForWriting(const std::string& path) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", parent.c_str(), ec.message().c_str());
        return nullptr;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return f;
}

// Closes `f` and reports a failed flush (a full disk shows up only here).
bool closeFile(FILE* f, const std::string& path) {
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    // fclose is evaluated first in this expression, so the file is closed even when the flush
    // already failed.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "error while writing %s\n", path.c_str());
    return ok;
}

struct JpegError {
    // mgr must stay the first member. cinfo->err points at it, and jpegErrorExit casts that
    // pointer back to the whole JpegError to reach jump.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg's default handler calls exit(); jump back to the writer instead.
void jpegErrorExit(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, message);
    std::fprintf(stderr, "libjpeg: %s\n", message);
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

}  // namespace

bool writePNG(const std::string& path, const Image8& image) {
    if (!image.valid()) {
        std::fprintf(stderr, "writePNG %s: invalid image\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fprintf(stderr, "writePNG %s: out of memory\n", path.c_str());
        return false;
    }
    FILE* f = openForWriting(path);
    if (!f) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // libpng jumps back here on any later error, so this cleanup covers everything from
    // png_set_IHDR through png_write_end.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::fprintf(stderr, "writePNG %s: libpng error\n", path.c_str());
        return false;
    }
    // Indexed by channels - 1, which valid() keeps within 0..3: 1 is grey, 2 grey with alpha, 3
    // RGB and 4 RGBA.
    static const int colorTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                     PNG_COLOR_TYPE_RGB_ALPHA};
    png_init_io(png, f);
    png_set_IHDR(png, info, image.width, image.height, 8, colorTypes[image.channels - 1], PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(image.width) * image.channels;
    for (int y = 0; y < image.height; ++y) {
        // Rows go from top to bottom, each stride = width * channels bytes further into pixels.
        png_write_row(png, const_cast<png_bytep>(image.pixels.data() + y * stride));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return closeFile(f, path);
}

bool writeJPEG(const std::string& path, const Image8& image, int quality) {
    if (!image.valid() || (image.channels != 1 && image.channels != 3)) {
        std::fprintf(stderr, "writeJPEG %s: needs a valid grey or RGB image\n", path.c_str());
        return false;
    }
    FILE* f = openForWriting(path);
    if (!f) return false;

    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    // Reached again through jpegErrorExit's longjmp. The compressor is destroyed and the file
    // closed without going through closeFile.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::fclose(f);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = image.channels;
    cinfo.in_color_space = image.channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    // Quality is clamped to 1..100: 0 becomes 1 and 150 becomes 100.
    jpeg_set_quality(&cinfo, quality < 1 ? 1 : (quality > 100 ? 100 : quality), TRUE);
    // Asks libjpeg for optimal Huffman tables. This and the sampling factors below are set after
    // jpeg_set_defaults so they are not reset.
    cinfo.optimize_coding = TRUE;
    // Thin coloured lines smear with subsampled chroma; keep it at full resolution.
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(image.width) * image.channels;
    // jpeg_write_scanlines advances next_scanline by one row per call, which ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return closeFile(f, path);
}

}  // namespace qmgen
