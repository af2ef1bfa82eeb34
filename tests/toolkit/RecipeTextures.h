#pragma once
// The toolkit's material recipes as GL textures, made in memory the way the
// manifest would load their files: rows bottom first, repeating, trilinear,
// mipmapped. Registered as NAME-diff and NAME-dot3 for the recipe names
// "metal", "brushed", "plaster", "wallpaper", "wood", "concrete", "asphalt",
// "cloth", "cube2" and "cube2w".
#include <string>

namespace kittest {

// False when the name is no recipe or the texture cannot be created.
bool registerRecipeTextures(const std::string& recipe);

}  // namespace kittest
