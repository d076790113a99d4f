// The arithmetic between a knob's position and the engine's value, both
// ways, in the number type of the build: the one place that says how a
// position becomes v or h and how an engine value shows as a position.
// Which of them a parameter uses is its row in params/ParameterTable.h.
#pragma once

#include <cstdint>

#include "core/Sample.h"
#include "fixed/RangePosition.h"
#include "params/ParameterTable.h"

namespace core {

// The highest knob position; a unipolar knob runs 0 .. 127.
inline constexpr int kKnobTop = 127;

// The control value v of knob position n, each build in its own arithmetic.
// Float, every step rounded to single precision: n / 64 bipolar, 2n / 127 - 1
// otherwise.
inline float knobControlValue(int n, bool bipolar, float) {
    if (bipolar) return static_cast<float>(n) * 0.015625f;
    return static_cast<float>(n + n) / 127.0f - 1.0f;
}
// Q20: n * 2^20 / 64 bipolar; otherwise n * 2^21 / 127 truncated toward zero,
// minus 2^20, so positions 0 and 127 give -1.0 and 1.0 exactly. Formed in 64
// bits so that a position outside the knob's range cannot overflow; every
// position a knob can hold gives the same value as 32-bit arithmetic.
inline Q20 knobControlValue(int n, bool bipolar, Q20) {
    const std::int64_t position = n;
    if (bipolar) return Q20::fromRaw(static_cast<std::int32_t>(position * Q20::kOneRaw / 64));
    return Q20::fromRaw(static_cast<std::int32_t>(position * 2 * Q20::kOneRaw / kKnobTop - Q20::kOneRaw));
}
inline Sample knobControlValue(int n, bool bipolar) { return knobControlValue(n, bipolar, Sample{}); }

// A control value -1 .. 1 as a level 0 .. 1: (v + 1) / 2.
inline float unitLevel(float v) { return (v + 1.0f) * 0.5f; }
// Q20: the division truncates toward zero (not a shift, which would round
// down); in 64 bits, as a damaged file can bring any raw value.
inline Q20 unitLevel(Q20 v) {
    return Q20::fromRaw(static_cast<std::int32_t>((std::int64_t{v.raw()} + Q20::kOneRaw) / 2));
}

// The engine value a knob parameter's position gives: v or h. The delay
// length, an integer, is delayLengthOfPosition.
inline Sample engineValueOfPosition(const params::Parameter& p, int position) {
    const Sample v = knobControlValue(position, p.bipolar);
    return p.mapping == params::Mapping::Level ? unitLevel(v) : v;
}

// The delay-time knob: 0 .. 127 over the whole line, in integers. 64 bits
// only so that no position can overflow; a knob's own positions give what 32
// bits give.
inline int delayLengthOfPosition(int position, int capacity) {
    return static_cast<int>(std::int64_t{position} * capacity / kKnobTop);
}

// The range of engine values a knob shows over its positions.
inline Sample knobMinimum(const params::Parameter& p) { return p.unitRange ? kZero : kMinusOne; }
inline Sample knobMaximum(const params::Parameter&) { return kOne; }

// The position a knob shows for engine value e: its place in the knob's
// range as 0 .. 127, and for a bipolar knob that less 63, so that the middle
// of the range shows as 0 and its top as 64 (one past the knob's own top).
inline int knobPositionOfValue(const params::Parameter& p, Sample e) {
    return fixed::knobPosition(e, knobMinimum(p), knobMaximum(p), p.bipolar);
}

}  // namespace core
