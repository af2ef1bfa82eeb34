/*
 * Test helpers that write and read files relative to the working directory, create the shared
 * content the manifest tests load, and provide TestDemo, a DemoApplication with a fixed size, an
 * offline sound device and a Device but no parts. writeCommonContent has to run before loading any
 * manifest that refers to music/song.wav, the plain or capture programs, or tile.png. writeText
 * and writePng create missing parent directories first, so tests can name nested paths directly.
 */
#pragma once
// Small content written by the runtime tests into their working directory.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DemoApplication.h"
#include "Timeline.h"
#include "core/Logger.h"
#include "rend/Device.h"
#include "sound/SoundDevice.h"
#include "sound/SoundFixtures.h"

namespace runtimetest {

inline void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode writes the bytes exactly as given, which the raw-byte gradient file needs. An
    // existing file is truncated.
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Returns an empty string when the file cannot be opened.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A width x height RGBA PNG with one colour.
inline bool writePng(const std::string& path, int width, int height, const unsigned char rgba[4]) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Every row is the same colour, so one row of width*4 bytes is built once and written height
    // times.
    std::vector<unsigned char> row(static_cast<size_t>(width) * 4);
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < 4; ++c) row[x * 4 + c] = rgba[c];
    // libpng reports errors by longjmp back to this point. The handler frees both structs, closes
    // the file and returns false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The result of fclose is returned, so a failed final flush also counts as failure.
    return std::fclose(f) == 0;
}

// The shared fixture files: a one-second song, a plain program, a
// transform-feedback vertex stage, a small image.
inline void writeCommonContent() {
    std::filesystem::create_directories("data/music");
    soundtest::writeMarkedWav("data/music/song.wav", 44100);
    writeText(
        "data/shaders/plain.vert",
        "#version 330 core\nin vec2 POSITION;\nvoid main() { gl_Position = vec4(POSITION, 0.0, 1.0); }\n");
    writeText("data/shaders/plain.frag",
              "#version 330 core\nuniform sampler2D image;\nout vec4 color;\n"
              "void main() { color = texture(image, vec2(0.5)); }\n");
    writeText(
        "data/shaders/capture.vert",
        "#version 330 core\nin vec2 POSITION;\nout float value;\nvoid main() { value = POSITION.x; }\n");
    // An 8x8 image has mip levels down to 1x1 at level 3, which the texture test reads back.
    static const unsigned char orange[4] = {255, 128, 0, 255};
    writePng("data/textures/tile.png", 8, 8, orange);
}

// A demo runtime without a window, on the test's GL context and an offline
// audio output, for driving the manifest and the frame directly.
class TestDemo : public ember::DemoApplication {
public:
    // The default 640x360 is the screen size that screen-relative sizes such as screen/2 in a
    // manifest are resolved against.
    TestDemo(int width = 640, int height = 360) {
        ember::ApplicationSettings s;
        s.width = width;
        s.height = height;
        setSettings(s);
        soundDevice = new ember::SoundDevice();
        soundDevice->initiateOffline();
        device = new ember::Device();
    }
    // onTerminate runs on destruction, so it happens in the fixture's demo.reset(), before
    // TearDown destroys the logger.
    ~TestDemo() override { onTerminate(); }
    // No parts are registered, since these tests drive only content loading and the frame.
    bool registerParts() override { return true; }
    // Sets the inherited fields directly. It has to be called before content is loaded for
    // textures to pick the values up.
    void setAnisotropy(float requested, float maximum) {
        anisotropy = requested;
        maxAnisotropy = maximum;
    }
};

}  // namespace runtimetest
