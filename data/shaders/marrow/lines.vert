#version 330 core
// The line overlay: thin tubes that follow the head's form a little above
// its surface (the head mesh's second and later parts), drawn after the
// lights straight into the lit image. The tube's texture coordinate runs
// around it in u (whose whole part numbers the line) and along the line in v
// (one unit of v per unit of length).
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
layout(location = 3) in vec2 TEXCOORD;

uniform mat4 ModelViewProjectionMatrix;
uniform mat4 ModelViewMatrix;
uniform mat3 NormalMatrix;

out vec3 viewPosition;
out vec3 viewNormal;
out vec2 lineUV;

void main()
{
    viewPosition = (ModelViewMatrix * vec4(POSITION, 1.0)).xyz;
    viewNormal = NormalMatrix * NORMAL;
    lineUV = TEXCOORD;
    gl_Position = ModelViewProjectionMatrix * vec4(POSITION, 1.0);
}
