#pragma once
// Helpers the Intro tests share: every test logs into log.txt of its scratch
// directory and reads it back to see what was refused, and most need a simple
// two-key envelope.
#include <fstream>
#include <sstream>
#include <string>

#include "core/Logger.h"
#include "core/Object.h"
#include "scene/Envelope.h"
#include "support/TestLog.h"

namespace introtest {

using testlog::openLog;
using testlog::readLog;

// A linear envelope from (t0, v0) to (t1, v1).
inline ember::Ref<ember::Envelope> ramp(float t0, float v0, float t1, float v1) {
    ember::Ref<ember::Envelope> e(new ember::Envelope());
    ember::Envelope::Key k;
    k.shape = ember::Envelope::Linear;
    k.time = t0;
    k.value = v0;
    e->addKey(k);
    k.time = t1;
    k.value = v1;
    e->addKey(k);
    return e;
}

}  // namespace introtest
