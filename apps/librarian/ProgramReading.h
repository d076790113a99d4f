// A program file as the librarian reads it: parsed and checked by the
// programs' own loader, every field as the file holds it, the number type
// that wrote it, and each problem with its place in the file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apps/librarian/NumberTypeGuess.h"
#include "programs/ProgramImage.h"

namespace librarian {

using programs::blockNumber;
using programs::kProgramBlocks;
using programs::kProgramFields;
using programs::ProgramImage;
using programs::SampleFormat;

enum class ProblemClass : int {
    Damage = 0,         // the programs refuse the file
    ChangedOnLoad = 1,  // the programs load it, but this value not as written
    OutOfRange = 2,     // loads as written, but no program writes it
    UnknownType = 3,    // which program wrote the file cannot be told
};

struct FileProblem {
    int offset;  // where in the file the field starts; -1 for the file as a whole
    int field;   // index into kProgramFields; -1 for the file as a whole
    ProblemClass kind;
    std::string what;
};

struct ProgramReading {
    int size = 0;            // bytes read from the file (at most kMaxProgramFileBytes + 1)
    int length = 0;          // bytes the program takes in the file; 0 when damaged
    bool damaged = false;    // the program this file is read as refuses it
    int blocksPresent = 0;   // blocks in the file whole, in ProgramBlock order
    int blockStart[kProgramBlocks] = {};  // file offset of each present block's first state byte
    ProgramImage written;    // every field of the present blocks as the file holds it; counts the block sizes
    NumberTypeGuess guess;
    bool typeGiven = false;  // the number type was given, not guessed
    bool typeKnown = false;  // format below holds the type the Sample fields are read as
    SampleFormat format = SampleFormat::Float;
    std::vector<FileProblem> problems;  // the file as a whole first, then in file order

    bool present(int field) const { return blockNumber(kProgramFields[field].block) < blocksPresent; }
    // Where a field of a present block starts in the file (blocks may hold
    // skipped bytes, which move everything after them).
    int fileOffset(int field) const;
};

// Reads size bytes of a program file. The Sample fields are read as type
// when it is given, else as the type the data shows.
ProgramReading readProgram(const char* data, int size, std::optional<SampleFormat> type);

// Reads the file at path; false, with the reason in *error, when it cannot
// be opened or read.
bool readProgramAt(const std::string& path, std::optional<SampleFormat> type, ProgramReading* reading,
                   std::string* error);

// An engine value as the librarian prints it: a float with 9 significant
// digits, which reads back to the same bits; a Q20 value as its decimal
// value and raw integer.
std::string sampleText(std::uint32_t word, SampleFormat format);

}  // namespace librarian
