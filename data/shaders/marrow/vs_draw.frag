#version 330 core
// G-buffer pass of the voxel cubes: their material's "diffuse", "specular"
// and "bump" textures, as the Intro's cubes.
#include <marrow/include/cube_fragment.glsl>
