/*
 * Counts every C++ allocation made through the replaced global operators and can refuse one chosen
 * allocation. Each AllocationWindow raises a shared open-window count, and while it is above zero
 * each allocation gets a sequence number; failWindowAllocation arms failAt relative to that
 * number. Every form of new goes through allocate, and every form of delete through release, which
 * keeps live balanced for liveAllocations.
 */
#include "AllocationFaults.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace faults {

namespace {

// Number of AllocationWindow objects alive; nested or concurrent windows keep counting until the
// last one is destroyed.
std::atomic<int> openWindows{0};
// Sequence number of allocations made while any window is open; it only grows, across all windows
// of the process.
std::atomic<uint64_t> windowCount{0};
std::atomic<int64_t> live{0};
// The window allocation number that fails; 0 when none is armed.
std::atomic<uint64_t> failAt{0};

// One allocation: counted, and refused when it is the armed one.
void* allocate(std::size_t size, std::size_t alignment) {
    if (openWindows.load(std::memory_order_relaxed) > 0) {
        // The first counted allocation is number 1, the numbering failWindowAllocation uses.
        const uint64_t n = windowCount.fetch_add(1, std::memory_order_relaxed) + 1;
        if (n == failAt.load(std::memory_order_relaxed)) {
            // Disarms before refusing, so only one allocation fails; the sequence number has
            // already advanced past it.
            failAt.store(0, std::memory_order_relaxed);
            return nullptr;
        }
    }
    // malloc(0) may return null, which would read as a failure here, so a zero-byte request takes
    // one byte.
    if (size == 0) size = 1;
    void* p = nullptr;
    // The plain forms pass alignment 0 and land here, as does any alignment malloc already meets;
    // larger ones go to posix_memalign, whose memory free releases.
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else if (posix_memalign(&p, alignment, size) != 0) {
        p = nullptr;
    }
    // Only successful allocations are counted, so a refused one leaves live unchanged.
    if (p) live.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void release(void* p) {
    if (!p) return;
    // Null deletes return above without touching the count, matching allocate, which never counts
    // a null result.
    live.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    void* p = allocate(size, alignment);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

int64_t liveAllocations() {
    return live.load();
}

AllocationWindow::AllocationWindow() {
    openWindows.fetch_add(1);
}
AllocationWindow::~AllocationWindow() {
    openWindows.fetch_sub(1);
}

uint64_t windowAllocations() {
    return windowCount.load();
}

void failWindowAllocation(uint64_t n) {
    // Arms relative to the count now: with 10 window allocations made so far, n = 3 makes
    // allocation 13 fail, the third one from now.
    failAt.store(n == 0 ? 0 : windowCount.load() + n);
}

}  // namespace faults

// The replaced global forms. Aligned forms go through posix_memalign so that
// every pointer is released by free.
void* operator new(std::size_t size) {
    return faults::allocateOrThrow(size, 0);
}
void* operator new[](std::size_t size) {
    return faults::allocateOrThrow(size, 0);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return faults::allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return faults::allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return faults::allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return faults::allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return faults::allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return faults::allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept {
    faults::release(p);
}
void operator delete[](void* p) noexcept {
    faults::release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    faults::release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    faults::release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    faults::release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    faults::release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    faults::release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    faults::release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    faults::release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    faults::release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    faults::release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    faults::release(p);
}
