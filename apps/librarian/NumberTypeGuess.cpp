/*
 * Tells the number type of a program by letting its non-zero Sample words vote. guessNumberType
 * tries each word with fitsAsFloat and fitsAsQ20 against the field's range, counts the outcomes
 * and takes the majority; guessedFormat then turns the verdict into a format if it names one.
 */
#include "apps/librarian/NumberTypeGuess.h"

#include <cmath>

#include "apps/librarian/SampleWord.h"

using programs::blockNumber;
using programs::FieldType;
using programs::kProgramFieldCount;
using programs::kProgramFields;
using programs::ProgramImage;
using programs::SampleFormat;

namespace librarian {

bool fitsAsFloat(std::uint32_t word, const FieldMeaning& meaning) {
    const float f = floatOfWord(word);
    if (!std::isfinite(f)) return false;
    if (f != 0.0f && !std::isnormal(f)) return false;  // the engine's values are never subnormal
    const double v = static_cast<double>(f);
    return v >= meaning.minimum && v <= meaning.maximum;
}

bool fitsAsQ20(std::uint32_t word, const FieldMeaning& meaning) {
    // No test for odd values is needed here, as each 32-bit word is some Q20 value; only the range
    // decides.
    const double v = valueOfWord(word, SampleFormat::Q20);
    return v >= meaning.minimum && v <= meaning.maximum;
}

NumberTypeGuess guessNumberType(const ProgramImage& image, int blocksPresent) {
    NumberTypeGuess g;
    for (int i = 0; i < kProgramFieldCount; ++i) {
        if (kProgramFields[i].type != FieldType::Sample || blockNumber(kProgramFields[i].block) >= blocksPresent)
            continue;
        const std::uint32_t word = wordAt(image, i);
        if (word == 0) {
            ++g.zero;
            continue;
        }
        // The word 0x3F000000 is 0.5 as a float but 1008 as Q20, so it votes float; 0x00080000 is
        // 0.5 as Q20 but subnormal as a float, so it votes fixed.
        const bool asFloat = fitsAsFloat(word, kFieldMeanings[i]);
        const bool asFixed = fitsAsQ20(word, kFieldMeanings[i]);
        if (asFloat && !asFixed) ++g.asFloat;
        else if (asFixed && !asFloat) ++g.asFixed;
        else ++g.neither;  // both cannot happen within -1 .. 1; counted as no evidence if it did
    }
    // A tie, such as 2 to 2, ends as Unknown, and so does 0 to 0 when some word fitted neither
    // type.
    if (g.asFloat > g.asFixed) g.verdict = NumberTypeVerdict::Float;
    else if (g.asFixed > g.asFloat) g.verdict = NumberTypeVerdict::Fixed;
    else if (g.asFloat == 0 && g.neither == 0) g.verdict = NumberTypeVerdict::Either;
    else g.verdict = NumberTypeVerdict::Unknown;
    return g;
}

// Returns false for Unknown and leaves *format as it was.
bool guessedFormat(const NumberTypeGuess& guess, SampleFormat* format) {
    switch (guess.verdict) {
    case NumberTypeVerdict::Float:
    case NumberTypeVerdict::Either: *format = SampleFormat::Float; return true;
    case NumberTypeVerdict::Fixed: *format = SampleFormat::Q20; return true;
    case NumberTypeVerdict::Unknown: return false;
    }
    return false;
}

}  // namespace librarian
