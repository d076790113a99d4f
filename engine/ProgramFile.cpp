#include "engine/ProgramFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/Delay.h"
#include "engine/Envelope.h"
#include "engine/Filter.h"
#include "engine/Lfo.h"
#include "engine/Oscillator.h"
#include "engine/StateBytes.h"
#include "engine/Synth.h"
#include "platform/FileReplacement.h"

namespace {

constexpr int kOwnerStateSize[kProgramCountedBlocks] = {
    Synth::kStateSize,    Oscillator::kStateSize, Oscillator::kStateSize, Envelope::kStateSize,
    Envelope::kStateSize, Filter::kStateSize,     Filter::kStateSize,     Lfo::kStateSize,
    Lfo::kStateSize,      Delay::kStateSize};

constexpr bool blockSizesAreTheOwners() {
    for (int b = 0; b < kProgramCountedBlocks; ++b)
        if (kProgramBlockSize[b] != kOwnerStateSize[b]) return false;
    return true;
}
static_assert(blockSizesAreTheOwners(), "each block holds exactly its owner's state");

// The field table must tile the 208 bytes in order, 4 bytes a field, with
// each block's count just before its first state byte.
constexpr bool fieldsTileTheLayout() {
    for (int i = 0; i < kProgramFieldCount; ++i) {
        const ProgramField& f = kProgramFields[i];
        if (f.offset != 4 * i) return false;
        if (f.block < 0 || f.block >= kProgramBlocks) return false;
        const int start = programBlockOffset(f.block);
        if (f.type == FieldCount) {
            if (f.block >= kProgramCountedBlocks || f.offset != start - 4) return false;
        } else if (f.offset < start || f.offset >= start + kProgramBlockSize[f.block]) {
            return false;
        }
    }
    return 4 * kProgramFieldCount == kProgramFileSize &&
           programBlockOffset(BlockNotePlayer) + kProgramBlockSize[BlockNotePlayer] == kProgramFileSize;
}
static_assert(fieldsTileTheLayout(), "the field table describes the layout of 208 bytes");

// The first field of a block: its count, or for the note player its first value.
constexpr int firstFieldOf(int block) {
    for (int i = 0; i < kProgramFieldCount; ++i)
        if (kProgramFields[i].block == block) return i;
    return -1;
}

float floatFromBits(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

class Parser {
public:
    Parser(const char* data, int size, ProgramSampleFormat format, ProgramParse* out)
        : data_(data), size_(size), format_(format), out_(out) {}

    void run() {
        int position = 0;
        for (int b = 0; b < kProgramCountedBlocks; ++b) {
            const int countField = firstFieldOf(b);
            if (size_ - position < 4) return report(position, countField, ProblemEndsEarly, 0);
            const std::int32_t count = getInt(data_ + position);
            const std::uint32_t countBits = static_cast<std::uint32_t>(count);
            if (count < kProgramBlockSize[b]) return report(position, countField, ProblemCountTooSmall, countBits);
            if (count > kMaxProgramBlockBytes) return report(position, countField, ProblemCountTooLarge, countBits);
            position += 4;
            if (size_ - position < count) return endsInsideBlock(b, position);
            std::memcpy(out_->image.block(b), data_ + position, static_cast<std::size_t>(kProgramBlockSize[b]));
            if (b == BlockDelay) checkDelayLength(position);  // the length comes first in the block
            checkSamples(b, position);
            position += count;
        }
        if (size_ - position < kProgramBlockSize[BlockNotePlayer]) return endsInsideBlock(BlockNotePlayer, position);
        std::memcpy(out_->image.block(BlockNotePlayer), data_ + position,
                    static_cast<std::size_t>(kProgramBlockSize[BlockNotePlayer]));
        checkNotePlayer(position);
        if (!out_->damaged) out_->length = position + kProgramBlockSize[BlockNotePlayer];
    }

private:
    void report(int offset, int field, ProgramProblem problem, std::uint32_t bits) {
        if (out_->issueCount >= kProgramFieldCount) return;  // one per field at most; kept as a guard
        out_->issues[out_->issueCount++] = {offset, field, problem, bits};
        if (programProblemIsDamage(problem)) out_->damaged = true;
    }

    // The file ends after the count of a block (or before the note-player
    // values end): name the first of its fields that is not complete, or the
    // count itself when only skipped bytes are missing.
    void endsInsideBlock(int block, int start) {
        const int available = size_ - start;
        const int first = firstFieldOf(block);
        const int firstValue = block < kProgramCountedBlocks ? first + 1 : first;
        const int blockStart = programBlockOffset(block);
        for (int i = firstValue; i < kProgramFieldCount && kProgramFields[i].block == block; ++i) {
            const int within = kProgramFields[i].offset - blockStart;
            if (within + 4 > available) return report(start + within, i, ProblemEndsEarly, 0);
        }
        report(start - 4, first, ProblemEndsEarly, 0);
    }

    // Float files only: every bit pattern is a Q20 value, but not every one
    // is a float the engine can compute with.
    void checkSamples(int block, int start) {
        if (format_ != SamplesFloat) return;
        const int blockStart = programBlockOffset(block);
        for (int i = firstFieldOf(block) + 1; i < kProgramFieldCount && kProgramFields[i].block == block; ++i) {
            if (kProgramFields[i].type != FieldSample) continue;
            const int offset = start + kProgramFields[i].offset - blockStart;
            const std::uint32_t bits = getU32(data_ + offset);
            const float v = floatFromBits(bits);
            if (!std::isfinite(v)) report(offset, i, ProblemNotFinite, bits);
            else if (std::fabs(v) > kMaxFloatSampleMagnitude) report(offset, i, ProblemSampleTooLarge, bits);
        }
    }

    // A negative length loads as 0, the shortest delay. Far below 0 the
    // delay's index arithmetic would overflow. A length above the capacity
    // is left to the delay, which keeps its current length then.
    void checkDelayLength(int start) {
        char* length = out_->image.block(BlockDelay);
        const std::int32_t read = getInt(length);
        if (read >= 0) return;
        report(start, firstFieldOf(BlockDelay) + 1, ProblemMadeSafe, static_cast<std::uint32_t>(read));
        putInt(length, 0);
    }

    // The note-player values load brought into their ranges; each change is
    // reported with the value the file held.
    void checkNotePlayer(int start) {
        char* values = out_->image.block(BlockNotePlayer);
        std::uint32_t asRead[7];
        for (int k = 0; k < 7; ++k) asRead[k] = getU32(values + 4 * k);
        out_->image.setNotePlayer(safeNotePlayerSettings(out_->image.notePlayer()));
        const int first = firstFieldOf(BlockNotePlayer);
        for (int k = 0; k < 7; ++k) {
            if (getU32(values + 4 * k) != asRead[k]) report(start + 4 * k, first + k, ProblemMadeSafe, asRead[k]);
        }
    }

    const char* data_;
    int size_;
    ProgramSampleFormat format_;
    ProgramParse* out_;
};

}  // namespace

ProgramImage::ProgramImage() {
    std::memset(bytes_, 0, sizeof bytes_);
    for (int b = 0; b < kProgramCountedBlocks; ++b) putInt(block(b) - 4, kProgramBlockSize[b]);
}

bool ProgramImage::setBlock(int b, const char* state, int size) {
    if (b < 0 || b >= kProgramBlocks || size != kProgramBlockSize[b]) return false;
    std::memcpy(block(b), state, static_cast<std::size_t>(size));
    return true;
}

NotePlayerSettings ProgramImage::notePlayer() const {
    const char* p = block(BlockNotePlayer);
    NotePlayerSettings s;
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
    char* p = block(BlockNotePlayer);
    putInt(p + 0, s.arpMode);
    putInt(p + 4, s.arpStepMs);
    putInt(p + 8, s.arpRange);
    putInt(p + 12, s.voiceOctave[0]);
    putInt(p + 16, s.voiceOctave[1]);
    putInt(p + 20, s.voiceNote[0]);
    putInt(p + 24, s.voiceNote[1]);
}

std::uint32_t ProgramImage::fieldBits(const ProgramField& field) const { return getU32(bytes_ + field.offset); }

const char* programProblemText(ProgramProblem p) {
    switch (p) {
    case ProblemEndsEarly: return "the file ends before this field";
    case ProblemCountTooSmall: return "byte count smaller than the block's state";
    case ProblemCountTooLarge: return "byte count beyond 4096";
    case ProblemNotFinite: return "not a finite number";
    case ProblemSampleTooLarge: return "magnitude beyond 2048";
    case ProblemMadeSafe: return "out of range: loads as the nearest end of its range";
    }
    return "unknown problem";
}

ProgramParse parseProgram(const char* data, int size, ProgramSampleFormat format) {
    ProgramParse parse;
    Parser(data, size < 0 ? 0 : size, format, &parse).run();
    return parse;
}

int readProgramFile(const char* path, char* buffer, int capacity) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return -1;
    const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(capacity > 0 ? capacity : 0), f);
    const bool failed = std::ferror(f) != 0;  // e.g. path is a directory
    std::fclose(f);
    return failed ? -1 : static_cast<int>(n);
}

int writeProgramFile(const char* path, const char* data, int size, int* reason) {
    // A slot is replaced as every file we write is (platform/FileReplacement.h):
    // the old file stays whole until the new one is, a link to a sound
    // library writes the library's file, a write-protected slot is refused.
    const int e = path == nullptr || data == nullptr || size < 0
                      ? EINVAL
                      : platform::replaceFile(path, data, static_cast<std::size_t>(size));
    if (reason != nullptr) *reason = e;
    if (e == 0) return 0;
    errno = e;  // for callers that print the reason without asking for it
    return 1;
}
