#pragma once
#include <new>

namespace ember {

// Writes "<where>: out of memory" to the log.
void logOutOfMemory(const char* where);

// Runs body, a read whose sizes come from a file a person can edit or
// damage. An allocation that fails inside it (std::bad_alloc) ends the read
// as a failure: one log line naming where, and fallback is returned. So a
// reader keeps its contract of reporting failure by its result and never
// lets an exception out.
template <class T, class Body>
T guardAllocations(const char* where, T fallback, Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        logOutOfMemory(where);
        return fallback;
    }
}

}  // namespace ember
