// The checked parse of a program file. A program file comes from outside, so
// the whole file is checked before anyone applies it: the structure, every
// float Sample field (in a float file), and the values that index something,
// which load made safe. The Sample format is the caller's (the synth's own,
// or the librarian's choice), so the parse is one for both number types.
#pragma once

#include <cstdint>

#include "programs/ProgramImage.h"
#include "programs/ProgramLayout.h"

namespace programs {

enum class ProgramProblem : int {
    EndsEarly = 0,       // the file stops inside a count, a block or the note-player values
    CountTooSmall = 1,   // a block holds fewer bytes than its owner stores (or a negative count)
    CountTooLarge = 2,   // a block count above kMaxProgramBlockBytes
    NotFinite = 3,       // a float Sample field holding NaN or infinity
    SampleTooLarge = 4,  // a float Sample field beyond kMaxFloatSampleMagnitude
    MadeSafe = 5,        // a note-player value or delay length outside its range: loads as the nearest end
    UnknownCode = 6,     // a waveform or second-filter switch that is none of its codes: loads as the
                                // code that is safe (no waveform; the filter on)
};

// Every problem but these two makes the file damaged: it is not loaded. The
// two name a value that loads as another one, which the image holds.
constexpr bool programProblemIsDamage(ProgramProblem p) {
    return p != ProgramProblem::MadeSafe && p != ProgramProblem::UnknownCode;
}
const char* programProblemText(ProgramProblem p);

struct ProgramIssue {
    int offset;  // where in the file the field starts
    int field;   // index into kProgramFields
    ProgramProblem problem;
    std::uint32_t bits;  // the four bytes found there; 0 where the file ended
};

struct ProgramParse {
    bool damaged = false;
    int length = 0;      // bytes the program takes in the file, 0 when damaged; what follows is ignored
    ProgramImage image;  // every field as it loads, in the layout of 208 bytes (valid unless damaged)
    int issueCount = 0;
    ProgramIssue issues[kProgramFieldCount];  // in file order; at most one per field
};

// Reads a program from size bytes. Each block's first kProgramBlockSize bytes
// are its state; bytes beyond them up to its count are skipped. Values that
// could break the engine or the note player are made safe in the image (the
// issue keeps what the file held): note-player values and a negative delay
// length load as the nearest end of their ranges (ProgramProblem::MadeSafe), an unknown
// waveform as no waveform and a second-filter switch other than 0 or 1 as 1
// (ProgramProblem::UnknownCode). The parse stops at the first fault in the structure,
// but reports every bad Sample field and every value made safe.
ProgramParse parseProgram(const char* data, int size, SampleFormat format);

}  // namespace programs
