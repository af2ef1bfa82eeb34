// "tunnel.dat", read by the Tunnel part itself.
#include "FuzzTargets.h"
#include "OfflineParts.h"
#include "PartFileFuzz.h"

EMBER_FUZZ_TARGET(tunnel_params) {
    return ember::fuzz::fuzzPartFile<ember::fuzz::OfflineTunnel>(data, size, 356.0f, 490.0f);
}
