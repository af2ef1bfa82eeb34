#version 330 core
// At the far plane: tested "greater" against the scene depth, the quad covers
// the pixels that have a surface and leaves out the empty ones.
#define FULLSCREEN_DEPTH 1.0
#include <post/include/fullscreen.glsl>
