#include "apps/librarian/NumberTypeGuess.h"

#include <cmath>

#include "apps/librarian/SampleWord.h"

namespace librarian {

bool fitsAsFloat(std::uint32_t word, const FieldMeaning& meaning) {
    const float f = floatOfWord(word);
    if (!std::isfinite(f)) return false;
    if (f != 0.0f && !std::isnormal(f)) return false;  // the engine's values are never subnormal
    const double v = static_cast<double>(f);
    return v >= meaning.minimum && v <= meaning.maximum;
}

bool fitsAsQ20(std::uint32_t word, const FieldMeaning& meaning) {
    const double v = valueOfWord(word, SamplesQ20);
    return v >= meaning.minimum && v <= meaning.maximum;
}

NumberTypeGuess guessNumberType(const ProgramImage& image, int blocksPresent) {
    NumberTypeGuess g;
    for (int i = 0; i < kProgramFieldCount; ++i) {
        if (kProgramFields[i].type != FieldSample || kProgramFields[i].block >= blocksPresent) continue;
        const std::uint32_t word = wordAt(image, i);
        if (word == 0) {
            ++g.zero;
            continue;
        }
        const bool asFloat = fitsAsFloat(word, kFieldMeanings[i]);
        const bool asFixed = fitsAsQ20(word, kFieldMeanings[i]);
        if (asFloat && !asFixed) ++g.asFloat;
        else if (asFixed && !asFloat) ++g.asFixed;
        else ++g.neither;  // both cannot happen within -1 .. 1; counted as no evidence if it did
    }
    if (g.asFloat > g.asFixed) g.verdict = NumberTypeVerdict::Float;
    else if (g.asFixed > g.asFloat) g.verdict = NumberTypeVerdict::Fixed;
    else if (g.asFloat == 0 && g.neither == 0) g.verdict = NumberTypeVerdict::Either;
    else g.verdict = NumberTypeVerdict::Unknown;
    return g;
}

bool guessedFormat(const NumberTypeGuess& guess, ProgramSampleFormat* format) {
    switch (guess.verdict) {
    case NumberTypeVerdict::Float:
    case NumberTypeVerdict::Either: *format = SamplesFloat; return true;
    case NumberTypeVerdict::Fixed: *format = SamplesQ20; return true;
    case NumberTypeVerdict::Unknown: return false;
    }
    return false;
}

}  // namespace librarian
