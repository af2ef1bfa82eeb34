// "intro.dat": the composite's "BLIT" block, six "ENVL" blocks and the raw
// float tail, read by the Intro part itself.
#include "FuzzTargets.h"
#include "OfflineParts.h"
#include "PartFileFuzz.h"

EMBER_FUZZ_TARGET(intro_params) {
    return ember::fuzz::fuzzPartFile<ember::fuzz::OfflineIntro>(data, size, 0.0f, 96.0f);
}
