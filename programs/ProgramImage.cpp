/*
 * Keeps a program as one flat byte buffer, reaching each block through its layout offset and each
 * value through little-endian packing.
 */
#include "programs/ProgramImage.h"

#include <cstddef>
#include <cstring>

namespace programs {

ProgramImage::ProgramImage() {
    std::memset(bytes_, 0, sizeof bytes_);
    // A count sits in the four bytes before its block's state: block 1 starts at 48, so its 16
    // goes to 44.
    for (int b = 0; b < kProgramCountedBlocks; ++b) putInt(block(b) - 4, kProgramBlockSize[b]);
}

bool ProgramImage::setBlock(int b, const char* state, int size) {
    // An exact size keeps the copy off the next block's count.
    if (b < 0 || b >= kProgramBlocks || size != kProgramBlockSize[b]) return false;
    std::memcpy(block(b), state, static_cast<std::size_t>(size));
    return true;
}

NotePlayerSettings ProgramImage::notePlayer() const {
    const char* p = block(ProgramBlock::NotePlayer);
    NotePlayerSettings s;
    // Values come back unclamped, from the same offsets setNotePlayer writes.
    s.arpMode = getInt(p + 0);
    s.arpStepMs = getInt(p + 4);
    s.arpRange = getInt(p + 8);
    s.voiceOctave[0] = getInt(p + 12);
    s.voiceOctave[1] = getInt(p + 16);
    s.voiceNote[0] = getInt(p + 20);
    s.voiceNote[1] = getInt(p + 24);
    return s;
}

void ProgramImage::setNotePlayer(const NotePlayerSettings& s) {
    char* p = block(ProgramBlock::NotePlayer);
    putInt(p + 0, s.arpMode);
    putInt(p + 4, s.arpStepMs);
    putInt(p + 8, s.arpRange);
    putInt(p + 12, s.voiceOctave[0]);
    putInt(p + 16, s.voiceOctave[1]);
    putInt(p + 20, s.voiceNote[0]);
    putInt(p + 24, s.voiceNote[1]);
}

// Returns the raw word; field.type tells the caller how to read it.
std::uint32_t ProgramImage::fieldBits(const ProgramField& field) const { return getU32(bytes_ + field.offset); }

}  // namespace programs
