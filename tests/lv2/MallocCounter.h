// Counting the C library's allocations of a stretch of code, beside the
// operator new that AllocationCounter.h counts: the resampler the plugin
// calls is C and allocates with malloc. MallocCounter.cpp replaces malloc,
// calloc, realloc and free for the whole test program (the shared
// libraries' calls come to it too); a sanitizer's runtime owns those, so
// there nothing is replaced and mallocCountingWorks() is false.
#pragma once

namespace testsupport {

inline bool mallocCounting = false;
inline long mallocsCounted = 0;

bool mallocCountingWorks();

}  // namespace testsupport
