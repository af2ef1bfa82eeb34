/*
 * Draws lines of tinted text over whatever framebuffer is bound. create rasterises the printable
 * ASCII range with FreeType into one single-channel atlas texture, and builds a vertex array and a
 * small program. draw wraps and clips the lines to the target, then builds six vertices for a
 * translucent panel and for each visible glyph. It uploads them and draws them in one call,
 * putting back the GL state it changed. create needs a current GL context, and draw does nothing
 * until create has succeeded.
 */
#include "rehearse/TextOverlay.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/Logger.h"
#include "rend/DeviceError.h"
#include "rend/Program.h"

namespace qm {

namespace {

const char* const kSource = "quillmoor/rehearse/TextOverlay";
// Glyphs cover codes 32 to 126, 95 entries indexed by code minus kFirst.
constexpr int32_t kFirst = 32;
constexpr int32_t kLast = 126;
// Pixel gap from the target's edge to the panel, and from the panel's edge to the text.
constexpr int32_t kMargin = 8;

// Pixel positions, with the origin top left and y down, go to clip space. For an 800x600 target, x
// 400 maps to 0 and y 0 maps to 1.
const char* const kVertex =
    "#version 330 core\n"
    "uniform vec2 screen;\n"
    "layout(location = 0) in vec4 corner;\n"
    "layout(location = 1) in vec4 tint;\n"
    "out vec2 uv;\n"
    "out vec4 colour;\n"
    "void main() {\n"
    "    uv = corner.zw;\n"
    "    colour = tint;\n"
    "    gl_Position = vec4(corner.x / screen.x * 2.0 - 1.0, 1.0 - corner.y / screen.y * 2.0, 0.0, 1.0);\n"
    "}\n";

// The atlas's red channel is the glyph's coverage, scaled by the tint's alpha; the solid cell
// gives full coverage for the panel.
const char* const kFragment =
    "#version 330 core\n"
    "uniform sampler2D glyphs;\n"
    "in vec2 uv;\n"
    "in vec4 colour;\n"
    "out vec4 fragColor;\n"
    "void main() { fragColor = vec4(colour.rgb, colour.a * texture(glyphs, uv).r); }\n";

void check(int line, const char* function) {
    ember::checkGLError(line, function, kSource);
}

}  // namespace

TextOverlay::~TextOverlay() {
    destroy();
}

// Tried in order; the first regular file that FreeType opens is used.
std::vector<std::string> TextOverlay::fontCandidates() {
    return {
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/opentype/inter/Inter-Regular.otf",
        "/usr/share/fonts/truetype/inter/Inter-Regular.ttf",
    };
}

bool TextOverlay::create(int32_t pixelSize) {
    ember::Logger& log = ember::Logger::instance();
    // Any earlier atlas, buffers and program are released first, so create can run again.
    destroy();
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        log.writeLine("TextOverlay: FreeType does not start; no overlay");
        return false;
    }
    FT_Face face = nullptr;
    for (const std::string& path : fontCandidates()) {
        std::error_code ec;
        // The error_code overload keeps a missing folder from throwing.
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
            fontPath_ = path;
            break;
        }
        face = nullptr;
    }
    // The requested size is clamped to 6 to 96 pixels.
    if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::clamp(pixelSize, 6, 96))) != 0) {
        log.writeLine("TextOverlay: no font reads (fonts-dejavu-core or fonts-inter); no overlay");
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
        return false;
    }

    // Rows of glyphs in a 512-pixel-wide atlas; the first cell is solid for the panel.
    atlasWidth_ = 512;
    // FreeType metrics are 26.6 fixed point, so >> 6 gives whole pixels. Each line is the face's
    // height plus 2.
    const int32_t cell = static_cast<int32_t>(face->size->metrics.height >> 6) + 2;
    ascent_ = static_cast<int32_t>(face->size->metrics.ascender >> 6);
    lineHeight_ = cell;
    glyphs_.assign(kLast - kFirst + 1, Glyph());
    std::vector<uint8_t> pixels;
    // The pen starts at x 4, past the solid 4x4 cell, and the first row is at least 4 pixels high
    // so it clears that cell.
    int32_t penX = 4, penY = 0, rowHeight = 4;
    atlasHeight_ = 0;
    // Grows the atlas downward when a row needs more height; resize keeps the rows already drawn
    // and zero-fills the new ones.
    auto reserve = [&](int32_t height) {
        if (penY + height > atlasHeight_) {
            atlasHeight_ = penY + height;
            pixels.resize(static_cast<size_t>(atlasWidth_) * static_cast<size_t>(atlasHeight_), 0);
        }
    };
    reserve(4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) pixels[static_cast<size_t>(y * atlasWidth_ + x)] = 255;
    for (int32_t c = kFirst; c <= kLast; ++c) {
        // A character FreeType cannot load keeps its default Glyph.
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Glyph& g = glyphs_[static_cast<size_t>(c - kFirst)];
        g.width = static_cast<int32_t>(bitmap.width);
        g.height = static_cast<int32_t>(bitmap.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = static_cast<int32_t>(slot->advance.x >> 6);
        // A glyph wider than the atlas is cut to its width.
        if (g.width > atlasWidth_) g.width = atlasWidth_;
        // When a glyph and its 1-pixel gap do not fit, a new row starts one pixel below the
        // tallest glyph of the last row.
        if (penX + g.width + 1 > atlasWidth_) {
            penX = 0;
            penY += rowHeight + 1;
            rowHeight = 0;
        }
        reserve(g.height + 1);
        g.x = penX;
        g.y = penY;
        for (int32_t y = 0; y < g.height; ++y)
            for (int32_t x = 0; x < g.width; ++x)
                pixels[static_cast<size_t>((penY + y) * atlasWidth_ + penX + x)] =
                    bitmap.buffer[y * bitmap.pitch + x];
        penX += g.width + 1;
        rowHeight = std::max(rowHeight, g.height);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Unpack alignment, active unit, unit 0's texture, array buffer and vertex array are saved, so
    // create leaves them as it found them.
    GLint alignment = 4, texture = 0, active = 0, arrayBuffer = 0, vertexArray = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    check(__LINE__, "TextOverlay::create");

    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Alignment 1 because the atlas's pixels are tightly packed single bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlasWidth_, atlasHeight_, 0, GL_RED, GL_UNSIGNED_BYTE,
                 pixels.data());
    // Nearest filtering, as glyphs are drawn at one texel per pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(active));
    check(__LINE__, "TextOverlay::create");

    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glEnableVertexAttribArray(0);
    // Each vertex holds 8 floats: x, y, u, v at location 0, then r, g, b, a at location 1.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                          reinterpret_cast<const void*>(4 * sizeof(float)));
    glBindVertexArray(static_cast<GLuint>(vertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    check(__LINE__, "TextOverlay::create");

    // The program is built last; if it fails, everything made so far is released.
    program_ = ember::Program::fromSources("text overlay", kVertex, kFragment);
    if (!program_) {
        log.writeLine("TextOverlay: the driver refuses the overlay's program; no overlay");
        destroy();
        return false;
    }
    log.writeFormatted("TextOverlay: %s at %d pixels, atlas %dx%d", fontPath_.c_str(), pixelSize, atlasWidth_,
                       atlasHeight_);
    return true;
}

void TextOverlay::destroy() {
    if (program_) program_->destroy();
    if (texture_) glDeleteTextures(1, &texture_);
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
    // Errors are checked only when something was deleted. Handles are then zeroed, so a second
    // destroy does nothing.
    if (program_ || texture_ || buffer_ || vertexArray_) check(__LINE__, "TextOverlay::destroy");
    program_.reset();
    texture_ = buffer_ = vertexArray_ = 0;
}

const TextOverlay::Glyph& TextOverlay::glyph(char c) const {
    const int32_t code = static_cast<unsigned char>(c);
    // The unsigned cast keeps bytes above 127 from going negative. Any code outside 32 to 126 is
    // drawn as '?'.
    if (code < kFirst || code > kLast) return glyphs_['?' - kFirst];
    return glyphs_[static_cast<size_t>(code - kFirst)];
}

int32_t TextOverlay::measure(const std::string& text) const {
    // Measures 0 until create has filled the glyphs.
    if (glyphs_.empty()) return 0;
    int32_t width = 0;
    for (char c : text) width += glyph(c == '\t' ? ' ' : c).advance;
    return width;
}

void TextOverlay::quad(std::vector<float>& v, float x0, float y0, float x1, float y1, float u0, float v0,
                       float u1, float v1, const float* rgba) const {
    // Two triangles per quad, six vertices of 8 floats, 48 floats in all.
    const float corners[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                                 {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
    for (const auto& corner : corners) {
        v.insert(v.end(), corner, corner + 4);
        v.insert(v.end(), rgba, rgba + 4);
    }
}

void TextOverlay::draw(const std::vector<Line>& lines, int32_t width, int32_t height) {
    if (!program_ || lines.empty() || width <= 0 || height <= 0) return;

    // Lines wider than the target wrap at a character.
    struct Row {
        std::string text;
        float rgba[4];
    };
    std::vector<Row> rows;
    // Room is the width less the margin and padding on both sides, at least 64 pixels.
    const int32_t room = std::max(64, width - 4 * kMargin);
    int32_t widest = 0;
    for (const Line& line : lines) {
        std::string text;
        int32_t textWidth = 0;
        auto flush = [&] {
            rows.push_back({text, {line.r, line.g, line.b, 1.0f}});
            widest = std::max(widest, textWidth);
            text.clear();
            textWidth = 0;
        };
        for (char c : line.text) {
            const int32_t advance = glyph(c == '\t' ? ' ' : c).advance;
            // Breaks before the character that would overflow, never leaving a row empty, so a
            // character wider than the room gets a row of its own.
            if (textWidth + advance > room && !text.empty()) flush();
            text += c == '\t' ? ' ' : c;
            textWidth += advance;
        }
        flush();
    }
    // Rows past what fits are dropped from the end. A 720-pixel target with 18-pixel lines fits
    // (720 - 16) / 18 = 39 rows.
    const int32_t fit = std::max(1, (height - 2 * kMargin) / lineHeight_);
    if (static_cast<int32_t>(rows.size()) > fit) rows.resize(static_cast<size_t>(fit));

    std::vector<float> v;
    // Samples one texel inside the solid 4x4 cell, so the panel gets full coverage.
    const float solidU = 1.0f / atlasWidth_, solidV = 1.0f / atlasHeight_;
    const float panel[4] = {0.0f, 0.0f, 0.0f, 0.6f};
    // The panel spans from (8, 8) to 24 plus the widest row across and 24 plus every row's height
    // down. Text starts 16 pixels in.
    quad(v, kMargin, kMargin, static_cast<float>(kMargin * 3 + widest),
         static_cast<float>(kMargin * 3 + lineHeight_ * static_cast<int32_t>(rows.size())), solidU, solidV,
         solidU, solidV, panel);
    float y = static_cast<float>(kMargin * 2);
    for (const Row& row : rows) {
        float x = static_cast<float>(kMargin * 2);
        // bitmap_top is measured up from the baseline, so a glyph's top sits at the baseline less
        // top.
        const float baseline = y + static_cast<float>(ascent_);
        for (char c : row.text) {
            const Glyph& g = glyph(c);
            if (g.width > 0 && g.height > 0) {
                const float x0 = x + static_cast<float>(g.left), y0 = baseline - static_cast<float>(g.top);
                quad(v, x0, y0, x0 + static_cast<float>(g.width), y0 + static_cast<float>(g.height),
                     static_cast<float>(g.x) / atlasWidth_, static_cast<float>(g.y) / atlasHeight_,
                     static_cast<float>(g.x + g.width) / atlasWidth_,
                     static_cast<float>(g.y + g.height) / atlasHeight_, row.rgba);
            }
            x += static_cast<float>(g.advance);
        }
        y += static_cast<float>(lineHeight_);
    }

    // The state the overlay changes, to put back afterwards.
    GLint program = 0, vertexArray = 0, arrayBuffer = 0, active = 0, texture = 0, sampler = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint blendSrcRgb = 0, blendDstRgb = 0, blendSrcAlpha = 0, blendDstAlpha = 0, equationRgb = 0,
          equationAlpha = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // Unit 0 is made active before its texture binding is read, since that is the unit the overlay
    // draws with.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equationRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equationAlpha);
    const GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST),
                    cull = glIsEnabled(GL_CULL_FACE), scissor = glIsEnabled(GL_SCISSOR_TEST),
                    stencil = glIsEnabled(GL_STENCIL_TEST);
    GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    check(__LINE__, "TextOverlay::draw");

    glViewport(0, 0, width, height);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha is blended separately, with ONE for the source, so text over a transparent frame
    // leaves coverage in the target's alpha.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Bound directly, not through the device: the overlay draws over the
    // demo's frame and puts back every binding it changed. Its one sampler
    // ("glyphs") has unit 0.
    glUseProgram(program_->glName());
    program_->setUniform2f("screen", static_cast<float>(width), static_cast<float>(height));
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The sampler on unit 0 is unbound, so the atlas's own nearest filtering applies.
    glBindSampler(0, 0);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // The vertices are uploaded again on every draw as stream data.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
                 GL_STREAM_DRAW);
    // Every 8 floats make one vertex.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size() / 8));
    check(__LINE__, "TextOverlay::draw");

    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBindVertexArray(static_cast<GLuint>(vertexArray));
    glBindSampler(0, static_cast<GLuint>(sampler));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(active));
    glUseProgram(static_cast<GLuint>(program));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBlendEquationSeparate(static_cast<GLenum>(equationRgb), static_cast<GLenum>(equationAlpha));
    glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                        static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
    // Each saved capability is switched back to its saved on or off state.
    auto restore = [](GLenum capability, GLboolean on) { on ? glEnable(capability) : glDisable(capability); };
    restore(GL_BLEND, blend);
    restore(GL_DEPTH_TEST, depth);
    restore(GL_CULL_FACE, cull);
    restore(GL_SCISSOR_TEST, scissor);
    restore(GL_STENCIL_TEST, stencil);
    glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    check(__LINE__, "TextOverlay::draw");
}

}  // namespace qm
