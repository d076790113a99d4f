#include "tools/librarian/KnobPosition.h"

#include "tools/librarian/FieldMeaning.h"
#include "tools/librarian/SampleWord.h"

namespace {

// Truncation toward zero of a position that a damaged value can put
// anywhere: NaN shows as 0, and the magnitude stops at 2^30, clear of
// overflow when the bipolar offset is applied.
int truncatedPosition(float p) {
    constexpr float kLimit = 1073741824.0f;  // 2^30
    if (!(p == p)) return 0;
    if (p >= kLimit) return 1 << 30;
    if (p <= -kLimit) return -(1 << 30);
    return static_cast<int>(p);
}

// A bipolar knob shows the middle of its range as 0 and the top as 64.
int bipolarShifted(int position, bool bipolar) { return bipolar ? position - 63 : position; }

}  // namespace

int knobPositionOfFloat(float value, float minimum, float maximum, bool bipolar) {
    const float difference = (value - minimum) * 0.0625f;
    const float span = (maximum - minimum) * 0.0625f;
    if (span == 0.0f) return bipolarShifted(0, bipolar);
    return bipolarShifted(truncatedPosition(127.0f * difference / span), bipolar);
}

int knobPositionOfQ20(Q20 value, Q20 minimum, Q20 maximum, bool bipolar) {
    // The integer steps run in 64 bits: what 32 bits give for every value
    // in the knobs' ranges and well beyond, and defined for any raw value.
    const float m = static_cast<float>(minimum);
    const std::int64_t d = Q20(static_cast<float>(value) - m).raw();
    const std::int64_t r = Q20(static_cast<float>(maximum) - m).raw();
    const std::int64_t divisor = (r / 16) >> 10;  // the span in Q6
    if (divisor == 0) return bipolarShifted(0, bipolar);
    const std::int64_t q = ((d / 16) * 1024) / divisor;  // the difference raised to Q26, over Q6: Q20
    return bipolarShifted(truncatedPosition(static_cast<float>(q * 127) * (1.0f / 1048576.0f)), bipolar);
}

// *position is written only when KnobPosition is returned, so callers must check the result first.
KnobShows fieldKnobPosition(int field, std::uint32_t word, ProgramSampleFormat format, int* position) {
    const FieldMeaning& m = kFieldMeanings[field];
    if (m.knob == kNoKnob) return KnobNone;
    // In the unit range 0 gives position 0; in -1 .. 1 it gives trunc(63.5) = 63, which a bipolar
    // knob shows as 0.
    const float low = m.unitRange ? 0.0f : -1.0f;
    if (m.value == ValueDelayLength) {
        std::int32_t length = intOfWord(word);
        if (length > kDelayCapacity) return KnobKeepsOld;
        if (length < 0) length = 0;
        // The float quotient of length and capacity; Q20 takes it through
        // its from-float conversion.
        const float ratio = static_cast<float>(length) / static_cast<float>(kDelayCapacity);
        *position = format == SamplesFloat ? knobPositionOfFloat(ratio, low, 1.0f, m.bipolar)
                                           : knobPositionOfQ20(Q20(ratio), Q20(low), Q20(1.0f), m.bipolar);
        return KnobPosition;
    }
    if (format == SamplesFloat) {
        float v = floatOfWord(word);
        if (m.clampedOnLoad) v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
        *position = knobPositionOfFloat(v, low, 1.0f, m.bipolar);
    } else {
        std::int32_t raw = intOfWord(word);
        if (m.clampedOnLoad) raw = raw < -Q20::kOneRaw ? -Q20::kOneRaw : (raw > Q20::kOneRaw ? Q20::kOneRaw : raw);
        *position = knobPositionOfQ20(Q20::fromRaw(raw), Q20(low), Q20(1.0f), m.bipolar);
    }
    return KnobPosition;
}
