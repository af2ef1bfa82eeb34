// Where the light cones' haze ends, shared by each program's vertex stage
// (which brings the slices in to it) and its fragment stage (which cuts the
// haze there), so a slice pixel the vertex stage leaves out could never have
// added light.

// "marrow/volslice2": radius of the projected image (1 = the texture's
// inscribed circle) where the haze ends.
const float BEAM_EDGE = 0.75;

// "marrow/volslice": radius in slice coordinates (2 sliceUV - 1, the ring at
// sqrt 2) where the haze ends. The haze is the projector's image times the
// cross-section, both read at the slice coordinate, and the cross-section
// ("shape", read bilinearly) is black within sqrt 2 of its texels of this
// circle and outside it (the content checks hold it to that): its filtered
// value is exactly zero from here on, wherever the image's mipmaps spread.
const float IMAGE_EDGE = 1.0;
