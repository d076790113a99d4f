// Which program wrote a program file, told from the data alone. The file has
// no mark of its own; what tells is that a Sample field's word makes sense as
// one number type and not the other. Every Sample field the programs write
// lies within -1.0 .. 1.0, and there the two readings part cleanly:
// - a float in that range is 0, or a normal float whose bits, read as Q20,
//   are at least 8.0 (0x00800000 and up) or, negative, below -1000;
// - a Q20 value in that range is a raw value of at most 0x100000, whose bits
//   as a float are a subnormal (positive) or a NaN (negative).
// So each word that is not zero votes for exactly one type, or for neither
// when it is out of range both ways.
#pragma once

#include <cstdint>

#include "apps/librarian/FieldMeaning.h"
#include "programs/ProgramImage.h"

namespace librarian {

using programs::ProgramImage;
using programs::SampleFormat;

enum class NumberTypeVerdict : int {
    Float = 0,    // written by the float program
    Fixed = 1,    // written by the fixed program
    Either = 2,   // every Sample field is 0, which both programs read alike
    Unknown = 3,  // the fields contradict each other as much one way as the other, or none fits either
};

struct NumberTypeGuess {
    NumberTypeVerdict verdict = NumberTypeVerdict::Unknown;
    int asFloat = 0;  // Sample fields that fit only as a float
    int asFixed = 0;  // ... only as a Q20 value
    int neither = 0;  // non-zero words that fit neither reading
    int zero = 0;     // words 0, which read as 0 both ways
    // Some fields fit only the type not chosen: the verdict is the majority's.
    bool contested() const { return asFloat > 0 && asFixed > 0; }
};

// True when word, read as the float program reads it, is a value the
// programs could have written into the field: finite, not subnormal, within
// the field's range. -0.0 counts, as the render loop writes it.
bool fitsAsFloat(std::uint32_t word, const FieldMeaning& meaning);
// True when word as a Q20 raw value lies within the field's range.
bool fitsAsQ20(std::uint32_t word, const FieldMeaning& meaning);

// The guess from the Sample fields of the blocks before blocksPresent (in
// ProgramBlock order; the others are not in the file).
NumberTypeGuess guessNumberType(const ProgramImage& image, int blocksPresent);

// The guess as a format, when it names one (Either reads as float).
bool guessedFormat(const NumberTypeGuess& guess, SampleFormat* format);

}  // namespace librarian
