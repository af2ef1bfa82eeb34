// Vertex side of the light-cone slices: the ring in the light's own space
// (model-view = view * the light's world matrix), its slice coordinate and
// its place along the cone.
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
layout(location = 2) in vec2 TEXCOORD;

uniform mat4 ModelViewProjectionMatrix;
uniform mat4 ModelViewMatrix;
uniform float volLength;

out vec3 viewPosition;
out vec3 viewAxis;
out vec2 sliceUV;
out float along;

void main()
{
    viewPosition = (ModelViewMatrix * vec4(POSITION, 1.0)).xyz;
    viewAxis = mat3(ModelViewMatrix) * NORMAL;
    sliceUV = TEXCOORD;
    along = POSITION.z / max(volLength, 1e-4);
    gl_Position = ModelViewProjectionMatrix * vec4(POSITION, 1.0);
}
