/*
 * Works out where a panel knob stands for the word a program field holds, once that word has
 * loaded. fieldKnobPosition takes the field's row from kFieldMeanings, applies what loading does
 * to the value, and passes the result to the float or the Q20 wrapper, so that fixed::knobPosition
 * runs in the arithmetic of the chosen format. It sets *position only when it returns Position.
 */
#include "apps/librarian/KnobPosition.h"

#include "apps/librarian/FieldMeaning.h"
#include "apps/librarian/SampleWord.h"
#include "controls/PanelControls.h"
#include "fixed/RangePosition.h"

using controls::kDelayLineCapacity;
using programs::SampleFormat;

namespace librarian {

int knobPositionOfFloat(float value, float minimum, float maximum, bool bipolar) {
    return fixed::knobPosition(value, minimum, maximum, bipolar);
}

int knobPositionOfQ20(Q20 value, Q20 minimum, Q20 maximum, bool bipolar) {
    return fixed::knobPosition(value, minimum, maximum, bipolar);
}

KnobShows fieldKnobPosition(int field, std::uint32_t word, SampleFormat format, int* position) {
    const FieldMeaning& m = kFieldMeanings[field];
    if (m.knob == kNoKnob) return KnobShows::None;
    const float low = m.unitRange ? 0.0f : -1.0f;
    if (m.value == ValueDelayLength) {
        // The length is an integer in both formats, so format matters only for the ratio below.
        // The capacity check comes first because such a length never reaches the knob.
        std::int32_t length = intOfWord(word);
        if (length > kDelayLineCapacity) return KnobShows::KeepsOld;
        if (length < 0) length = 0;
        // The float quotient of length and capacity; Q20 takes it through
        // its from-float conversion.
        const float ratio = static_cast<float>(length) / static_cast<float>(kDelayLineCapacity);
        *position = format == SampleFormat::Float ? knobPositionOfFloat(ratio, low, 1.0f, m.bipolar)
                                           : knobPositionOfQ20(Q20(ratio), Q20(low), Q20(1.0f), m.bipolar);
        return KnobShows::Position;
    }
    if (format == SampleFormat::Float) {
        float v = floatOfWord(word);
        if (m.clampedOnLoad) v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
        *position = knobPositionOfFloat(v, low, 1.0f, m.bipolar);
    } else {
        // The clamp works on raw units: 1.5 is raw 1572864 and is cut to 1048576, which puts a
        // unipolar knob at 127.
        std::int32_t raw = intOfWord(word);
        if (m.clampedOnLoad) raw = raw < -Q20::kOneRaw ? -Q20::kOneRaw : (raw > Q20::kOneRaw ? Q20::kOneRaw : raw);
        *position = knobPositionOfQ20(Q20::fromRaw(raw), Q20(low), Q20(1.0f), m.bipolar);
    }
    return KnobShows::Position;
}

}  // namespace librarian
