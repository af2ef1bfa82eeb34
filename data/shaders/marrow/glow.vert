#version 330 core
// The street's own light: surfaces placed in the world, drawn again after
// the lights over where the G-buffer pass drew them.
in vec3 POSITION;
in vec2 TEXCOORD;

uniform mat4 ModelViewProjectionMatrix;
uniform mat4 ModelViewMatrix;

out vec2 uv;
out float viewDepth;

void main()
{
    uv = TEXCOORD;
    viewDepth = -(ModelViewMatrix * vec4(POSITION, 1.0)).z;
    gl_Position = ModelViewProjectionMatrix * vec4(POSITION, 1.0);
}
