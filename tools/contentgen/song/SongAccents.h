#pragma once
// The song's accents: beats where the arrangement places a crash, an anvil hit
// or a boom (the hits a cut can land on besides a phrase start).
#include <vector>

namespace qmgen {

// Accent beats in [begin, end), ascending, without repeats.
std::vector<float> songAccents(float begin, float end);

}  // namespace qmgen
