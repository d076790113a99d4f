// The engine's number type, chosen at build time: SYNTH_FIXED=0 makes Sample a
// 32-bit float (synth-float), SYNTH_FIXED=1 the Q20 class (synth-fixed).
// Below it, the few operations that the two flavours compute differently,
// each as a float function next to its Q20 twin, chosen by overloading.
#pragma once

#include <cstdint>
#include <cstring>

#include "fixed/Q20.h"

#ifndef SYNTH_FIXED
#error "SYNTH_FIXED must be defined (0 float, 1 Q20): link a -float or -fixed target"
#endif

namespace fixed {

#if SYNTH_FIXED
using Sample = Q20;
#else
using Sample = float;
#endif

inline constexpr bool kFixedPoint = SYNTH_FIXED != 0;

// Engine constants as Sample values (Q20: 0, 0x100000, 0x80000, ...).
inline constexpr Sample kZero = Sample(0.0f);
inline constexpr Sample kOne = Sample(1.0f);
inline constexpr Sample kHalf = Sample(0.5f);
inline constexpr Sample kMinusOne = Sample(-1.0f);
inline constexpr Sample kTwo = Sample(2.0f);

// Table index of a control value k on an axis of n entries:
// trunc((clamp(k, -1, 1) + 1) * 0.5 * (n - 1)). A NaN (only a damaged file
// can bring one) selects index 0 instead of an undefined conversion.
inline int tableIndex(float k, int n) {
    const float x = k > 1.0f ? 2.0f : (k >= -1.0f ? k + 1.0f : 0.0f);
    return static_cast<int>(x * 0.5f * static_cast<float>(n - 1));
}
// Q20: clamp the raw value, halve it in integers, scale by n - 1 in 32 bits,
// then take the integer part through single precision.
inline int tableIndex(Q20 k, int n) {
    std::int32_t v = k.raw();
    if (v < -Q20::kOneRaw) v = -Q20::kOneRaw;
    if (v > Q20::kOneRaw) v = Q20::kOneRaw;
    const std::int32_t s = (v + Q20::kOneRaw) / 2;
    const std::int32_t p = s * (n - 1);
    return Q20::truncatedFloat(p);
}

// x / 2: a float product, an arithmetic shift in Q20 (exact for x >= 0).
inline float halved(float x) { return x * 0.5f; }
inline Q20 halved(Q20 x) { return Q20::fromRaw(x.raw() >> 1); }

// A factor that stays constant over a loop, prepared once before it. For Q20
// the product's shift of that operand is done here instead of per sample.
struct Q20Factor {
    std::int32_t shifted;  // raw value >> 10
};
inline float loopFactor(float x) { return x; }
inline Q20Factor loopFactor(Q20 x) { return {x.raw() >> 10}; }
inline Q20 operator*(Q20Factor f, Q20 x) { return Q20::fromRaw(Q20::shiftedProduct(f.shifted, x.raw() >> 10)); }

// The steps below are formed in single precision in both flavours, so that
// the fixed build rounds them where the float build does; none runs per
// sample (a parameter change, a control step, a pulse render call), so on a
// processor without an FPU their library calls stay rare. Each Q20 twin
// goes through Q20's own conversions (see SYNTH_HAS_FPU for their forms).

// -k, as the LFO reads its rate table: in Q20 to float, change of sign, from
// float (exactly -k below 16.0 in magnitude, rounded to 24 bits above).
inline float negatedInFloat(float k) { return -k; }
inline Q20 negatedInFloat(Q20 k) { return Q20(-static_cast<float>(k)); }

// (1 - x) * y: oscillator 1's share of the level (x the mix), a pulse's
// negative half (x the duty, y the period). In Q20 the float product of the
// converted values, finer than a Q20 product of two Q10 operands.
inline float oneMinusTimesInFloat(float x, float y) { return (1.0f - x) * y; }
inline Q20 oneMinusTimesInFloat(Q20 x, Q20 y) { return Q20((1.0f - static_cast<float>(x)) * static_cast<float>(y)); }

// The float quotient n / d of two counts as a Sample (Q20 takes it through
// its from-float conversion, times 2^20 truncated).
inline Sample ratioInFloat(int n, int d) { return Sample(static_cast<float>(n) / static_cast<float>(d)); }

// The 32 bits a Sample is stored as in a state blob or program file:
// IEEE single-precision bits for float, the raw integer for Q20.
inline std::uint32_t sampleBits(float x) {
    std::uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
inline std::uint32_t sampleBits(Q20 x) { return static_cast<std::uint32_t>(x.raw()); }

inline Sample sampleFromBits(std::uint32_t u) {
#if SYNTH_FIXED
    return Q20::fromRaw(static_cast<std::int32_t>(u));
#else
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
#endif
}

}  // namespace fixed
