// The Tunnel part's own images (the walkers' atlas is WalkerTextures'):
//
// - "endtext": the closing card, 1280 x 720, added over the last picture by
//   "marrow/loading": black is nothing; the production in spaced Inter
//   capitals, a rule from teal to amber, the group, the crafts, the engine.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Fonts.h"
#include "Generator.h"
#include "ImageWriter.h"
#include "TextRenderer.h"

namespace qmgen {
namespace {

// Sets text with its ink centred on cx into a fresh mask.
Mask centred(TextRenderer& font, int w, int h, const std::string& text, float cx, float baseline,
             float tracking) {
    Mask m(w, h);
    const TextExtent e = font.measure(text, tracking);
    font.draw(m, cx - (e.inkLeft + e.inkRight) * 0.5f, baseline, text, tracking);
    return m;
}

bool writeEndText(const std::string& dir) {
    TextRenderer light, medium;
    if (!light.open(Fonts::files(Fonts::InterLight)) || !medium.open(Fonts::files(Fonts::InterMedium)))
        return false;
    const int w = 1280, h = 720;
    const float cx = w * 0.5f;
    Canvas card(w, h, Rgb(0, 0, 0));

    // The production, large and airy, with a faint warm halo.
    light.setPixelSize(58.0f);
    const float titleBase = 190.0f;
    Mask title = centred(light, w, h, "MARROWGATE", cx, titleBase, 0.42f);
    Mask halo = title;
    halo.blur(10.0f);
    card.addLight(halo, hexColor(0xff9a3a) * 0.18f);
    card.paint(title, hexColor(0xf1e9dd));

    // The rule: teal into amber, soft at the ends.
    Mask rule(w, h);
    drawHorizontalBar(rule, cx - 170.0f, cx + 170.0f, titleBase + 30.0f, 1.3f, 70.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float a = rule.at(x, y);
            if (a <= 0.0f) continue;
            const float t = smoothstep(cx - 170.0f, cx + 170.0f, x + 0.5f);
            card.at(x, y) = card.at(x, y) + mix(hexColor(0x3fd7e6), hexColor(0xffb347), t) * a;
        }

    medium.setPixelSize(15.0f);
    card.paint(centred(medium, w, h, "A REAL-TIME PRODUCTION BY", cx, titleBase + 68.0f, 0.42f),
               hexColor(0x8f9aa8));
    medium.setPixelSize(30.0f);
    Mask group = centred(medium, w, h, "QUILLMOOR", cx, titleBase + 112.0f, 0.5f);
    Mask groupHalo = group;
    groupHalo.blur(8.0f);
    card.addLight(groupHalo, hexColor(0xff7a1a) * 0.12f);
    card.paint(group, hexColor(0xffb347));
    medium.setPixelSize(13.0f);
    medium.setHinting(true);
    card.paint(centred(medium, w, h, "CODE   MUSIC   DIRECTION   DESIGN", cx, titleBase + 152.0f, 0.38f),
               hexColor(0x7d8896));
    card.paint(centred(medium, w, h, "ENGINE  \u00b7  EMBERLINE", cx, titleBase + 178.0f, 0.38f),
               hexColor(0x5fb9c4));
    return writePNG(dir + "/endtext.png", card.toImage8(0.0f));
}

bool writeTunnelTextures(const std::string& dataDir) {
    const std::string dir = dataDir + "/textures";
    return writeEndText(dir);
}

}  // namespace

QM_CONTENT_GENERATOR("tunnel-textures", writeTunnelTextures);

}  // namespace qmgen
