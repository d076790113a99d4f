// Reflections back into the unit range, for the triangle oscillator and the
// LFO when a step has carried their value past 1 or below -1. Each is a float
// function next to its Q20 twin, chosen by overloading.
#pragma once

#include "fixed/Q20.h"

namespace fixed {

// Past the top: 1 - (x - 1), in single precision.
inline float reflectedAtTop(float x) { return 1.0f - (x - 1.0f); }
// Past the bottom: -(1 - (-1 - x)), in single precision.
inline float reflectedAtBottom(float x) { return -(1.0f - (-1.0f - x)); }

// Q20: the reflections are defined through single precision as above, and
// for every |x| < 8 each of those float steps is exact (x has 20 fraction
// bits and fewer than 24 significant ones), so they come to 2 - x and -2 - x.
// The triangle reaches at most 3.41 and the LFO 1.15, so the integer forms
// give the same bits without a software float routine.
inline Q20 reflectedAtTop(Q20 x) { return Q20::fromRaw(2 * Q20::kOneRaw - x.raw()); }
inline Q20 reflectedAtBottom(Q20 x) { return Q20::fromRaw(-2 * Q20::kOneRaw - x.raw()); }

}  // namespace fixed
