#include "core/OutOfMemory.h"

#include "core/Logger.h"

namespace ember {

void logOutOfMemory(const char* where) {
    // The log line itself may find no memory; the failure is reported by the
    // caller's result either way.
    try {
        Logger::instance().writeFormatted("%s: out of memory", where);
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace ember
