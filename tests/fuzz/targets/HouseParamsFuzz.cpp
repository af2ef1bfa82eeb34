// "house.dat", read by the House part itself.
#include "FuzzTargets.h"
#include "OfflineParts.h"
#include "PartFileFuzz.h"

EMBER_FUZZ_TARGET(house_params) {
    return ember::fuzz::fuzzPartFile<ember::fuzz::OfflineHouse>(data, size, 288.0f, 356.0f);
}
