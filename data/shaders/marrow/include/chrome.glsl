// Polished chrome for the G-buffer, shared by "marrow/head" and "marrow/pin".
// The deferred lights multiply what is written as albedo, so the chrome
// writes what it mirrors: the dark room as seen in the reflected direction
// (in world space, where the lights and cameras are, so reflections slide
// over the metal as it turns), with a Schlick Fresnel that brightens the
// grazing edge toward full reflection. The specular level is near 1, so every
// light also leaves a small hard highlight and the ambient pass adds its own
// studio reflection.
//
// The room as a mirror sees it: a dark floor with warm pools where the beams
// land, a pale line where the far walls meet it, cold grey walls with tall
// windows, a dim ceiling, and the lights: the two projectors overhead, hot
// amber in their haze, and the cold rim light behind (their places as the
// scene sets them, seen from the head).
const float PI = 3.14159265;

float chromeBand(float x, float centre, float width, float soft)
{
    return 1.0 - smoothstep(width, width + soft, abs(x - centre));
}

// A light seen in the mirror: a hot core and a wide halo of lit haze.
float chromeLamp(vec3 r, vec3 at, float core, float halo)
{
    float c = max(dot(r, normalize(at)), 0.0);
    return pow(c, core) + 0.18 * pow(c, halo);
}

vec3 darkRoom(vec3 r)
{
    r = normalize(r);
    float y = r.y;
    float azimuth = atan(r.x, r.z);
    // Floor dark, walls cold grey brightening toward their foot, ceiling dim.
    vec3 floorColor = vec3(0.035, 0.032, 0.03);
    vec3 wallColor = mix(vec3(0.2, 0.24, 0.27), vec3(0.07, 0.085, 0.1), smoothstep(0.0, 0.5, y));
    vec3 ceilingColor = vec3(0.03, 0.034, 0.04);
    vec3 c = y < 0.0 ? mix(wallColor, floorColor, smoothstep(0.0, 0.05, -y))
                     : mix(wallColor, ceilingColor, smoothstep(0.5, 0.75, y));
    // Where the far walls meet the floor the haze catches the light.
    c += vec3(0.5, 0.56, 0.6) * chromeBand(y, -0.012, 0.006, 0.02);
    // Tall windows, cold, at four azimuths; a door's pale frame.
    for (int k = 0; k < 4; ++k) {
        float a = -2.7 + 1.6 * float(k) + 0.25 * sin(float(k) * 2.3);
        float d = abs(mod(azimuth - a + PI, 2.0 * PI) - PI);
        float width = 0.09 + 0.04 * float(k & 1);
        float pane = chromeBand(d, 0.0, width, 0.015) * chromeBand(y, 0.26, 0.2, 0.03);
        // Mullion and transom.
        pane *= smoothstep(0.008, 0.016, d) * smoothstep(0.008, 0.016, abs(y - 0.3));
        c = mix(c, vec3(0.55, 0.82, 0.9), pane * 0.9);
    }
    // Warm pools on the floor where the beams land.
    c += vec3(0.5, 0.28, 0.1) * pow(max(dot(r, normalize(vec3(-0.3, -1.0, 0.2))), 0.0), 10.0);
    // The projectors overhead and the rim light, hot, with their haze.
    vec3 amber = vec3(1.0, 0.62, 0.26);
    c += amber * chromeLamp(r, vec3(-13.0, 19.0, 9.0), 300.0, 8.0);
    c += amber * chromeLamp(r, vec3(2.0, 21.0, -15.0), 300.0, 8.0);
    c += vec3(0.3, 0.85, 0.92) * chromeLamp(r, vec3(-3.0, 9.0, -16.0), 150.0, 5.0);
    return c;
}

// The albedo and specular level of chrome at a surface whose view-space
// normal is n, seen along the view-space ray v (eye to surface); viewToWorld
// turns view-space directions into world space; tint is the metal's own
// colour and polish its smoothness (1 a mirror, 0 dull).
vec4 chromeSurface(vec3 n, vec3 v, mat3 viewToWorld, vec3 tint, float polish)
{
    vec3 r = viewToWorld * reflect(v, n);
    float ndv = clamp(dot(n, -v), 0.0, 1.0);
    float f0 = 0.6;
    float fresnel = f0 + (1.0 - f0) * pow(1.0 - ndv, 5.0);
    vec3 mirrored = darkRoom(r);
    // A dull smudge mirrors a blurred, greyer room.
    mirrored = mix(vec3(dot(mirrored, vec3(0.33))) * 0.8 + 0.02, mirrored, polish);
    vec3 albedo = mirrored * tint * fresnel * 1.9;
    return vec4(clamp(albedo, 0.0, 1.0), mix(0.6, 1.0, polish));
}
