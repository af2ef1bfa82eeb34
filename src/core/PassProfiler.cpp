/*
 * Keeps the one installed profiler pointer that each PassProfiler::Scope reads when it is
 * constructed.
 */
#include "core/PassProfiler.h"

namespace ember {

namespace {
PassProfiler* gInstalled = nullptr;
}  // namespace

void PassProfiler::install(PassProfiler* profiler) {
    gInstalled = profiler;
}

PassProfiler* PassProfiler::installed() {
    return gInstalled;
}

}  // namespace ember
