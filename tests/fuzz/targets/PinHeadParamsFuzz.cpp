// "pinhead.dat", read by the PinHead part itself.
#include "FuzzTargets.h"
#include "OfflineParts.h"
#include "PartFileFuzz.h"

EMBER_FUZZ_TARGET(pinhead_params) {
    return ember::fuzz::fuzzPartFile<ember::fuzz::OfflinePinHead>(data, size, 224.0f, 288.0f);
}
