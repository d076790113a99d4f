// The position 0 .. 127 that a knob shows for an engine value in its range,
// in the arithmetic of either number type. The widgets use it when the panel
// reads the synth back; the program librarian, one executable for both
// number types, uses both forms to show where the panel puts a knob.
#pragma once

#include <cstdint>

#include "fixed/Q20.h"

namespace fixed {

// Truncation toward zero of a position that a damaged program file can put
// anywhere: NaN shows as 0 and the magnitude stops at 2^30, far outside every
// knob's range but clear of overflow when the bipolar offset is applied.
inline int truncatedPosition(float p) {
    constexpr float kLimit = 1073741824.0f;  // 2^30
    if (!(p == p)) return 0;
    if (p >= kLimit) return 1 << 30;
    if (p <= -kLimit) return -(1 << 30);
    return static_cast<int>(p);
}

// Float: 127 (e - minimum) / (maximum - minimum) in single precision, with
// the difference and the span scaled by 1/16 first (exact, quotient
// unchanged). A range of zero width has no positions and gives 0.
inline int rangePosition(float e, float minimum, float maximum) {
    const float difference = (e - minimum) * 0.0625f;
    const float span = (maximum - minimum) * 0.0625f;
    if (span == 0.0f) return 0;
    return truncatedPosition(127.0f * difference / span);
}

// Q20: both differences formed through single precision, then their Q20
// quotient from the differences without their low 4 bits (the numerator
// raised to Q26, the divisor lowered to Q6), scaled by 127 and truncated
// through single precision. The integer steps run in 64 bits: the same
// results as 32-bit arithmetic wherever that does not overflow (every engine
// value in [-1, 1] and well beyond), and still defined for the values only a
// damaged file brings.
inline int rangePosition(Q20 e, Q20 minimum, Q20 maximum) {
    const float m = static_cast<float>(minimum);
    const std::int64_t d = Q20(static_cast<float>(e) - m).raw();
    const std::int64_t r = Q20(static_cast<float>(maximum) - m).raw();
    const std::int64_t divisor = (r / 16) >> 10;
    if (divisor == 0) return 0;
    const std::int64_t q = ((d / 16) * 1024) / divisor;
    return truncatedPosition(static_cast<float>(q * 127) * (1.0f / 1048576.0f));
}

// The position a knob shows for engine value e in minimum .. maximum: its
// place as 0 .. 127, and for a bipolar knob that less 63, so that the middle
// of the range shows as 0 and the top as 64 (one past the knob's own top,
// which the next turn clamps). In either arithmetic.
template <class S> int knobPosition(S e, S minimum, S maximum, bool bipolar) {
    const int position = rangePosition(e, minimum, maximum);
    return bipolar ? position - 63 : position;
}

}  // namespace fixed
