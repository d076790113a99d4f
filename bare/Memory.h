// Block copies and fills for the libc-free programs, a word at a time where
// both ends allow it: the engine clears and copies whole Sample arrays, and a
// byte loop would cost the release tail about eleven instructions a sample.
// Plain C++, built on the PC too, where the tests hold them to the C
// library's results.
#pragma once

#include <cstddef>

namespace bare {

// memcpy: the ranges do not overlap.
void copyBytes(void* to, const void* from, std::size_t size);
// memmove: the ranges may overlap.
void moveBytes(void* to, const void* from, std::size_t size);
// memset.
void fillBytes(void* to, int value, std::size_t size);
// memcmp: below, at or above 0 as the first differing byte (unsigned) is.
int compareBytes(const void* a, const void* b, std::size_t size);

}  // namespace bare
