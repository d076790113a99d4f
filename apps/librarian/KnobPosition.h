// Where the panel puts a knob for a value it reads back from the synth, as
// its refresh after loading a program does, in the arithmetic of either
// program. The librarian shows these positions next to the values; a test
// holds them to the panel's own refresh in both number types.
#pragma once

#include <cstdint>

#include "fixed/Q20.h"
#include "programs/ProgramLayout.h"

namespace librarian {

using fixed::Q20;
using programs::SampleFormat;

// The position of value in minimum .. maximum: trunc(127 (value - minimum) /
// (maximum - minimum)), minus 63 for a bipolar knob, not clamped.
// Float: in single precision, both differences scaled by 1/16 first.
int knobPositionOfFloat(float value, float minimum, float maximum, bool bipolar);
// Q20: both differences formed through single precision, their Q20 quotient
// from the differences without their low 4 bits, times 127 through single
// precision.
int knobPositionOfQ20(Q20 value, Q20 minimum, Q20 maximum, bool bipolar);

enum class KnobShows : int {
    None = 0,      // no knob shows this field
    Position = 1,  // the knob shows the value at *position
    KeepsOld = 2,  // loading ignores the value (a delay length beyond the line), so the knob stays where it was
};

// The knob position showing field (an index into kProgramFields) holding
// word, after the value has loaded: a sustain is clamped, a negative delay
// length loads as 0, and the delay-time knob shows length / capacity.
KnobShows fieldKnobPosition(int field, std::uint32_t word, SampleFormat format, int* position);

}  // namespace librarian
