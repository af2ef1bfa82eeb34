#pragma once
#include <cstdint>

// Allocation accounting and failure injection for the fault matrix. This
// executable replaces the global operator new and delete: live C++
// allocations are tracked, and one chosen allocation of the code under test
// can be made to fail (std::bad_alloc, or null from the nothrow forms), the
// way an exhausted or fragmented heap fails a large request. Allocations made
// by C libraries through malloc are not counted (their own out-of-memory
// paths report failure by result).
namespace faults {

// C++ allocations currently alive.
int64_t liveAllocations();

// Brackets the code under test: only allocations made while a window is open
// are counted by windowAllocations and can be made to fail, so the harness's
// own set-up and checks never see an injected failure.
class AllocationWindow {
public:
    AllocationWindow();
    ~AllocationWindow();
    AllocationWindow(const AllocationWindow&) = delete;
    AllocationWindow& operator=(const AllocationWindow&) = delete;
};

// Allocations made inside windows since the process started.
uint64_t windowAllocations();
// Makes the n-th allocation inside windows from now on fail, once (the first
// is 1); 0 cancels.
void failWindowAllocation(uint64_t n);

}  // namespace faults
