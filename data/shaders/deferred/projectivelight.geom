#version 330 core
// A cone light reaches nothing beyond its range or outside its cone (parameters: cosCone,
// cosEdge, range; second vector: its axis): the cone with its cap bounds it.
#define LIGHT_CONE
#include <deferred/include/light_geometry.glsl>
