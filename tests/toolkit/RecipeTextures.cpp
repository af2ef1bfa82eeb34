/*
 * Builds a material from a named procedural recipe, turns it into a diffuse image and a normal
 * image, and uploads each as a GL texture with its rows flipped, repeat wrapping, trilinear
 * filtering and mipmaps. Both textures go into the texture registry under the recipe name plus
 * "-diff" and "-dot3". A second call for an already registered name returns at once. The GL calls
 * need a current context.
 */
#include "RecipeTextures.h"

#include <GL/glew.h>

#include <map>

#include "MaterialTextures.h"
#include "rend/Registry.h"
#include "rend/Texture2D.h"

namespace kittest {

using namespace ember;
using qmgen::Material;
using qmgen::MaterialTextures;

namespace {

// Edge length passed to every recipe except the cube panels, which are built at 256.
constexpr int kSize = 512;

Ref<Texture2D> upload(const qmgen::Image8& image) {
    Ref<Texture2D> t(new Texture2D());
    // A failed create yields an empty Ref, which registerRecipeTextures treats as failure.
    if (!t->create(image.width, image.height,
                   image.channels == 4 ? TextureFormat::RGBA8 : TextureFormat::RGB8))
        return {};
    // The image loaders put the bottom row first.
    const size_t row = size_t(image.width) * size_t(image.channels);
    // Source row y lands at row height-1-y, so for a 512-row image row 0 becomes row 511 and row
    // 511 becomes row 0.
    std::vector<uint8_t> flipped(image.pixels.size());
    for (int y = 0; y < image.height; ++y)
        std::copy(image.pixels.begin() + long(y * row), image.pixels.begin() + long((y + 1) * row),
                  flipped.begin() + long((image.height - 1 - y) * row));
    t->bind();
    TextureState s = t->textureState();
    s.magFilter = TextureFilter::Linear;
    s.minFilter = TextureFilter::LinearMipmapLinear;
    s.wrapS = s.wrapT = TextureWrap::Repeat;
    t->setTextureState(s);
    // Rows are tightly packed at width*channels bytes, which for RGB8 need not be a multiple of
    // four, so byte alignment is set before the upload reads the buffer.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    t->uploadData(flipped.data());
    t->unbind();
    // Run after the pixel data is uploaded, so every level is built from the final image.
    t->generateMipMaps();
    return t;
}

}  // namespace

bool registerRecipeTextures(const std::string& recipe) {
    // Only the diffuse name is checked, and a hit returns true without rebuilding anything.
    if (textureRegistry().get(recipe + "-diff")) return true;
    Material m;
    // Each recipe uses a fixed seed, so the same name always produces the same pixels; "cube2" and
    // "cube2w" share seed 19 and differ only in the flag.
    if (recipe == "metal")
        m = MaterialTextures::polishedMetal(kSize, 11);
    else if (recipe == "brushed")
        m = MaterialTextures::brushedMetal(kSize, 12);
    else if (recipe == "plaster")
        m = MaterialTextures::plaster(kSize, 13);
    else if (recipe == "wood")
        m = MaterialTextures::agedWood(kSize, 14);
    else if (recipe == "concrete")
        m = MaterialTextures::concrete(kSize, 15);
    else if (recipe == "asphalt")
        m = MaterialTextures::asphalt(kSize, 16);
    else if (recipe == "wallpaper")
        m = MaterialTextures::wallpaper(kSize, 17, 0x2c4541, 0x8f7a4a);
    else if (recipe == "cloth")
        m = MaterialTextures::cloth(kSize, 18, 0x3b4556);
    else if (recipe == "cube2" || recipe == "cube2w")
        m = MaterialTextures::cubePanel(256, 19, recipe == "cube2w");
    else
        return false;
    Ref<Texture2D> diffuse = upload(MaterialTextures::diffuseImage(m));
    Ref<Texture2D> bump = upload(MaterialTextures::normalImage(m));
    // Both textures must exist before either is registered, so a failure leaves the registry
    // unchanged.
    if (!diffuse || !bump) return false;
    textureRegistry().add(recipe + "-diff", diffuse);
    textureRegistry().add(recipe + "-dot3", bump);
    return true;
}

}  // namespace kittest
