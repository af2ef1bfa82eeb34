#version 330 core
#include <marrow/include/volslice_vertex.glsl>
