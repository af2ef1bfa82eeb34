#pragma once
#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Object.h"
#include "rend/Program.h"

namespace qm {

// Lines of text over whatever is in the bound framebuffer: glyphs rendered by
// FreeType into one atlas texture at start (printable ASCII), drawn as
// textured quads on a translucent dark panel in the top left corner. Lines
// wider than the target wrap. Draws with GL objects of its own and leaves
// every GL state it touches as it found it, so the device's caches stay true.
class TextOverlay {
public:
    struct Line {
        std::string text;
        float r = 1, g = 1, b = 1;
    };

    TextOverlay() = default;
    ~TextOverlay();
    TextOverlay(const TextOverlay&) = delete;
    TextOverlay& operator=(const TextOverlay&) = delete;

    // The fonts tried in turn: the Debian packages' monospace and sans
    // faces (fonts-dejavu-core, fonts-inter) at their fixed paths.
    static std::vector<std::string> fontCandidates();

    // Opens the first font of fontCandidates() that FreeType reads, renders
    // its glyphs at pixelSize and creates the GL objects. False (logged) when
    // no font reads or the driver refuses the program; the overlay then draws
    // nothing.
    bool create(int32_t pixelSize);
    // Releases the GL objects (current context required).
    void destroy();
    bool isCreated() const { return static_cast<bool>(program_); }
    // The font file in use.
    const std::string& fontPath() const { return fontPath_; }

    // Draws the lines into the bound framebuffer of width x height pixels.
    void draw(const std::vector<Line>& lines, int32_t width, int32_t height);

    int32_t lineHeight() const { return lineHeight_; }
    // Width of text in pixels (characters outside the atlas count as "?").
    int32_t measure(const std::string& text) const;

private:
    struct Glyph {
        int32_t x = 0, y = 0, width = 0, height = 0;  // in the atlas
        int32_t left = 0, top = 0, advance = 0;
    };
    const Glyph& glyph(char c) const;
    void quad(std::vector<float>& v, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
              float v1, const float* rgba) const;

    std::string fontPath_;
    std::vector<Glyph> glyphs_;  // characters 32..126
    int32_t atlasWidth_ = 0;
    int32_t atlasHeight_ = 0;
    int32_t lineHeight_ = 0;
    int32_t ascent_ = 0;
    ember::Ref<ember::Program> program_;
    GLuint texture_ = 0;
    GLuint vertexArray_ = 0;
    GLuint buffer_ = 0;
};

}  // namespace qm
