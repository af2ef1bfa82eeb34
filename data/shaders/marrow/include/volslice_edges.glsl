// Where the light cones' haze ends, shared by each program's vertex stage
// (which brings the slices in to it) and its fragment stage (which cuts the
// haze there), so a slice pixel the vertex stage leaves out could never have
// added light.

// "marrow/volslice2": radius of the projected image (1 = the texture's
// inscribed circle) where the haze ends.
const float BEAM_EDGE = 0.75;

// "marrow/volslice": radius in slice coordinates (2 sliceUV - 1, the ring at
// sqrt 2) where the haze ends. The projector's image is round and fills the
// circle inscribed in the half of it the convention projects, which the slice
// reads at radius 1, and the cross-section is a disc inscribed in its square;
// past this radius even their filtered texels are dark.
const float IMAGE_EDGE = 1.0625;
