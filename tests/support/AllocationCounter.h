// Counting the heap allocations and frees of a stretch of code, for tests of
// code that promises none: render, and what the panel does while the audio
// waits for it. The global operator new and delete that count are replaced
// in AllocationCounter.cpp, which a test binary that counts lists among its
// sources: #include "tests/support/AllocationCounter.h".
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace testsupport {

// Counted only while allocationCounting is set.
inline bool allocationCounting = false;
inline long allocationsCounted = 0;
inline long freesCounted = 0;

inline void* countedAllocate(std::size_t size) {
    if (allocationCounting) ++allocationsCounted;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

inline void countedRelease(void* p) {
    if (allocationCounting && p) ++freesCounted;
    std::free(p);
}

}  // namespace testsupport
