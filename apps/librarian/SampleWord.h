// The 32-bit word of a program-file field, read the way either program reads
// it: a Sample field as the float program's IEEE single-precision bits or as
// the fixed program's Q20 raw value, an integer field as int32. The librarian
// is one program for both number types, so it never uses the build's Sample.
#pragma once

#include <cstdint>
#include <cstring>

#include "fixed/Q20.h"
#include "programs/ProgramImage.h"

namespace librarian {

using fixed::Q20;
using programs::kProgramFieldCount;
using programs::kProgramFields;
using programs::programBlockOffset;
using programs::ProgramField;
using programs::ProgramImage;
using programs::SampleFormat;

inline float floatOfWord(std::uint32_t word) {
    float f;
    std::memcpy(&f, &word, sizeof f);
    return f;
}

inline std::uint32_t wordOfFloat(float f) {
    std::uint32_t word;
    std::memcpy(&word, &f, sizeof word);
    return word;
}

inline std::int32_t intOfWord(std::uint32_t word) { return static_cast<std::int32_t>(word); }
inline std::uint32_t wordOfInt(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// The engine value a Sample word stands for. A double holds every float and
// every Q20 value (raw / 2^20) exactly.
inline double valueOfWord(std::uint32_t word, SampleFormat format) {
    if (format == SampleFormat::Float) return static_cast<double>(floatOfWord(word));
    return static_cast<double>(intOfWord(word)) / 1048576.0;
}

// The same value for the other program, by the fixed-point conversions: from
// float, f * 2^20 truncated and saturated at the int32 limits; to float,
// raw * 2^-20 in single precision: exact for raw magnitudes up to 2^24
// (within -16.0 .. 16.0), rounded to float's 24 significant bits beyond.
inline std::uint32_t convertedWord(std::uint32_t word, SampleFormat from, SampleFormat to) {
    if (from == to) return word;
    if (to == SampleFormat::Q20) return wordOfInt(Q20(floatOfWord(word)).raw());
    return wordOfFloat(static_cast<float>(Q20::fromRaw(intOfWord(word))));
}

// The word of field (an index into kProgramFields) in an image of 208 bytes,
// and its replacement; little-endian whatever the host.
inline std::uint32_t wordAt(const ProgramImage& image, int field) { return image.fieldBits(kProgramFields[field]); }

inline void setWordAt(ProgramImage& image, int field, std::uint32_t word) {
    const ProgramField& f = kProgramFields[field];
    char* p = image.block(f.block) + (f.offset - programBlockOffset(f.block));
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((word >> (8 * i)) & 0xFFu);
}

// The index into kProgramFields of the field at a layout offset, or -1.
inline int fieldAtOffset(int offset) {
    for (int i = 0; i < kProgramFieldCount; ++i)
        if (kProgramFields[i].offset == offset) return i;
    return -1;
}

inline const char* sampleFormatName(SampleFormat format) { return format == SampleFormat::Float ? "float" : "fixed"; }

}  // namespace librarian
