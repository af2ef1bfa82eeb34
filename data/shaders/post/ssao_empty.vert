#version 330 core
// On the far plane, like the occlusion's own quad: tested "equal" against the
// scene depth, it covers the empty pixels alone.
#define FULLSCREEN_DEPTH 1.0
#include <post/include/fullscreen.glsl>
