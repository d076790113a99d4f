/*
 * Rewrites a program image from one number type to the other, field by field. It starts from a
 * fresh image, copies integer words unchanged and sends Sample words through convertedWord,
 * listing on the way the fields that Q20 cannot hold.
 */
#include "apps/librarian/ProgramConversion.h"

#include <cstdint>

#include "apps/librarian/SampleWord.h"

using programs::FieldType;
using programs::kProgramFieldCount;
using programs::kProgramFields;
using programs::ProgramImage;
using programs::SampleFormat;

namespace librarian {

ProgramImage convertedProgram(const ProgramImage& image, SampleFormat from, SampleFormat to,
                              std::vector<int>* saturated) {
    ProgramImage out;  // counts the block sizes
    saturated->clear();
    for (int i = 0; i < kProgramFieldCount; ++i) {
        if (kProgramFields[i].type == FieldType::Count) continue;
        const std::uint32_t word = wordAt(image, i);
        if (kProgramFields[i].type != FieldType::Sample) {
            setWordAt(out, i, word);
            continue;
        }
        const std::uint32_t converted = convertedWord(word, from, to);
        // The Q20 range ends just below 2048.0 (raw 2^31 - 1) and at -2048.0.
        if (from == SampleFormat::Float && to == SampleFormat::Q20) {
            // Scaling by 2^20 gives the raw value: 2048.0 becomes 2^31, one too many, and is
            // listed, while -2048.0 becomes exactly -2^31 and is not.
            const float scaled = floatOfWord(word) * 1048576.0f;
            if (scaled >= 2147483648.0f || scaled < -2147483648.0f) saturated->push_back(i);
        }
        setWordAt(out, i, converted);
    }
    return out;
}

}  // namespace librarian
