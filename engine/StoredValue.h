// The values the engine lets into its stored fields. A Q20 value is always a
// number within the range of Q20, but a float may be a NaN or a magnitude
// from which the level and cutoff products overflow to infinity and from
// there to NaN, which would silence the synth for good. So every setter and
// every state a block takes back bounds a float value to what Q20 can hold.
#pragma once

#include "fixed/Q20.h"

namespace engine {

// The largest magnitude a float engine value may hold: the range of Q20,
// which no value of the fixed-point engine leaves.
inline constexpr float kMaxFloatSampleMagnitude = 2048.0f;

// The value a float field is stored as when v is offered for it: v itself
// within the bound, the nearest end of the bound beyond it (as the Q20
// conversion saturates; infinities included), and kept, the value held
// before, for a NaN.
constexpr float storedValue(float v, float kept) {
    if (v != v) return kept;
    return v > kMaxFloatSampleMagnitude ? kMaxFloatSampleMagnitude
                                        : (v < -kMaxFloatSampleMagnitude ? -kMaxFloatSampleMagnitude : v);
}
// Every Q20 value is storable as it is.
constexpr fixed::Q20 storedValue(fixed::Q20 v, fixed::Q20) { return v; }

}  // namespace engine
