// Pseudo-random values in [0, 1) that come out bit for bit the same on every
// driver: the argument's bit pattern mixed with integer operations. The
// common fract(sin(x) * 43758.5453) keeps only the low bits of sin at large
// arguments, which each implementation rounds its own way; on zink the dust
// motes, the warm pins and the lines' dropouts came out elsewhere than on
// llvmpipe. Equal arguments (bit for bit) give equal values.
uint hashMix(uint x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

float hashUnit(uint x)
{
    return float(hashMix(x) >> 8) * (1.0 / 16777216.0);
}

float hash(float n)
{
    return hashUnit(floatBitsToUint(n));
}

float hash(vec2 p)
{
    uvec2 b = floatBitsToUint(p);
    return hashUnit(b.x ^ hashMix(b.y));
}

float hash(vec3 p)
{
    uvec3 b = floatBitsToUint(p);
    return hashUnit(b.x ^ hashMix(b.y ^ hashMix(b.z)));
}
