// The global operator new and delete of a test binary that counts its
// allocations. A replacement must be declared at the top level, outside
// every namespace, and only once in a program: here, not in the header.
#include "tests/support/AllocationCounter.h"

void* operator new(std::size_t size) { return testsupport::countedAllocate(size); }
void* operator new[](std::size_t size) { return testsupport::countedAllocate(size); }
void operator delete(void* p) noexcept { testsupport::countedRelease(p); }
void operator delete[](void* p) noexcept { testsupport::countedRelease(p); }
void operator delete(void* p, std::size_t) noexcept { testsupport::countedRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { testsupport::countedRelease(p); }
