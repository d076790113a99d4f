// A program as it is written: the 208 bytes of the layout in
// programs/ProgramLayout.h, counts included. The synth fills its blocks in
// place and takes them back from here; the parser checks a file into one.
#pragma once

#include <cstdint>

#include "programs/NotePlayerSettings.h"
#include "programs/ProgramLayout.h"

namespace programs {

// A program in the layout of 208 bytes: the counts the owners' sizes, then
// each block's state bytes and the note-player values.
class ProgramImage {
public:
    ProgramImage();  // counts in place, every value 0

    const char* bytes() const { return bytes_; }

    // The state bytes of a block, kProgramBlockSize[block] of them.
    const char* block(int block) const { return bytes_ + programBlockOffset(block); }
    char* block(int block) { return bytes_ + programBlockOffset(block); }
    const char* block(ProgramBlock b) const { return block(blockNumber(b)); }
    char* block(ProgramBlock b) { return block(blockNumber(b)); }
    // Copies an owner's state in; false (and nothing copied) unless size is
    // the block's.
    bool setBlock(int block, const char* state, int size);

    NotePlayerSettings notePlayer() const;
    void setNotePlayer(const NotePlayerSettings& player);

    std::uint32_t fieldBits(const ProgramField& field) const;

private:
    char bytes_[kProgramFileSize];
};

}  // namespace programs
