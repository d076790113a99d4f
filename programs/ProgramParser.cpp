#include "programs/ProgramParser.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "programs/NotePlayerSettings.h"

namespace programs {

namespace {

constexpr int kNotePlayer = blockNumber(ProgramBlock::NotePlayer);

// The integer fields that are made safe when loaded.
constexpr int kSecondFilterField = programFieldNamed("secondFilter");
constexpr int kWaveformField[2] = {programFieldNamed("oscillator 1 waveform"),
                                   programFieldNamed("oscillator 2 waveform")};
constexpr int kDelayLengthField = programFieldNamed("delay length");
static_assert(kSecondFilterField >= 0 && kWaveformField[0] >= 0 && kWaveformField[1] >= 0 && kDelayLengthField >= 0,
              "the fields made safe are in the layout");

float floatFromBits(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

class ProgramParser {
public:
    ProgramParser(const char* data, int size, SampleFormat format, ProgramParse* out)
        : data_(data), size_(size), format_(format), out_(out) {}

    void run() {
        int position = 0;
        for (int b = 0; b < kProgramCountedBlocks; ++b) {
            const int countField = firstProgramFieldOf(b);
            if (size_ - position < 4) return report(position, countField, ProgramProblem::EndsEarly, 0);
            const std::int32_t count = getInt(data_ + position);
            const std::uint32_t countBits = static_cast<std::uint32_t>(count);
            if (count < kProgramBlockSize[b])
                return report(position, countField, ProgramProblem::CountTooSmall, countBits);
            if (count > kMaxProgramBlockBytes)
                return report(position, countField, ProgramProblem::CountTooLarge, countBits);
            position += 4;
            if (size_ - position < count) return endsInsideBlock(b, position);
            std::memcpy(out_->image.block(b), data_ + position, static_cast<std::size_t>(kProgramBlockSize[b]));
            checkValues(b, position);
            position += count;
        }
        if (size_ - position < kProgramBlockSize[kNotePlayer]) return endsInsideBlock(kNotePlayer, position);
        std::memcpy(out_->image.block(ProgramBlock::NotePlayer), data_ + position,
                    static_cast<std::size_t>(kProgramBlockSize[kNotePlayer]));
        checkNotePlayer(position);
        if (!out_->damaged) out_->length = position + kProgramBlockSize[kNotePlayer];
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
        const int first = firstProgramFieldOf(block);
        const int firstValue = block < kProgramCountedBlocks ? first + 1 : first;
        const int blockStart = programBlockOffset(block);
        for (int i = firstValue; i < kProgramFieldCount && blockNumber(kProgramFields[i].block) == block; ++i) {
            const int within = kProgramFields[i].offset - blockStart;
            if (within + 4 > available) return report(start + within, i, ProgramProblem::EndsEarly, 0);
        }
        report(start - 4, first, ProgramProblem::EndsEarly, 0);
    }

    // The values of a block, in file order as the issues are. Every bit
    // pattern is a Q20 value, but not every one is a float the engine can
    // compute with; the integers that index something are made safe.
    void checkValues(int block, int start) {
        const int blockStart = programBlockOffset(block);
        char* state = out_->image.block(block);
        for (int i = firstProgramFieldOf(block) + 1;
             i < kProgramFieldCount && blockNumber(kProgramFields[i].block) == block; ++i) {
            const int within = kProgramFields[i].offset - blockStart;
            char* value = state + within;
            const int offset = start + within;
            if (kProgramFields[i].type == FieldType::Sample) checkSample(value, offset, i);
            else if (i == kSecondFilterField) makeCode(value, offset, i, loadedSwitchValue);
            else if (i == kWaveformField[0] || i == kWaveformField[1]) makeCode(value, offset, i, loadedWaveformCode);
            else if (i == kDelayLengthField) checkDelayLength(value, offset, i);
        }
    }

    // Float files only: a NaN, an infinity or a magnitude beyond the range.
    void checkSample(const char* value, int offset, int field) {
        if (format_ != SampleFormat::Float) return;
        const std::uint32_t bits = getU32(value);
        const float v = floatFromBits(bits);
        if (!std::isfinite(v)) report(offset, field, ProgramProblem::NotFinite, bits);
        else if (std::fabs(v) > kMaxFloatSampleMagnitude) report(offset, field, ProgramProblem::SampleTooLarge, bits);
    }

    // The enumerated fields load as one of their codes. An oscillator renders
    // silence for a code it does not know, so an unknown waveform loads as no
    // waveform, which is silent; and the synth runs the second filter for any
    // switch value but 0, so such a value loads as 1. Neither changes what is
    // heard, and from then on the synth, the panel and a saved file hold only
    // codes they know.
    void makeCode(char* value, int offset, int field, std::int32_t (*loaded)(std::int32_t)) {
        const std::int32_t read = getInt(value);
        if (loaded(read) == read) return;
        report(offset, field, ProgramProblem::UnknownCode, static_cast<std::uint32_t>(read));
        putInt(value, loaded(read));
    }

    // A negative length loads as 0, the shortest delay. Far below 0 the
    // delay's index arithmetic would overflow. A length above the capacity
    // is left to the delay, which keeps its current length then.
    void checkDelayLength(char* value, int offset, int field) {
        const std::int32_t read = getInt(value);
        if (read >= 0) return;
        report(offset, field, ProgramProblem::MadeSafe, static_cast<std::uint32_t>(read));
        putInt(value, 0);
    }

    // The note-player values load brought into their ranges; each change is
    // reported with the value the file held.
    void checkNotePlayer(int start) {
        char* values = out_->image.block(ProgramBlock::NotePlayer);
        std::uint32_t asRead[7];
        for (int k = 0; k < 7; ++k) asRead[k] = getU32(values + 4 * k);
        out_->image.setNotePlayer(safeNotePlayerSettings(out_->image.notePlayer()));
        const int first = firstProgramFieldOf(ProgramBlock::NotePlayer);
        for (int k = 0; k < 7; ++k) {
            if (getU32(values + 4 * k) != asRead[k])
                report(start + 4 * k, first + k, ProgramProblem::MadeSafe, asRead[k]);
        }
    }

    const char* data_;
    int size_;
    SampleFormat format_;
    ProgramParse* out_;
};

}  // namespace

const char* programProblemText(ProgramProblem p) {
    switch (p) {
    case ProgramProblem::EndsEarly: return "the file ends before this field";
    case ProgramProblem::CountTooSmall: return "byte count smaller than the block's state";
    case ProgramProblem::CountTooLarge: return "byte count beyond 4096";
    case ProgramProblem::NotFinite: return "not a finite number";
    case ProgramProblem::SampleTooLarge: return "magnitude beyond 2048";
    case ProgramProblem::MadeSafe: return "out of range: loads as the nearest end of its range";
    case ProgramProblem::UnknownCode: return "not one of its codes: loads as the safe one";
    }
    return "unknown problem";
}

ProgramParse parseProgram(const char* data, int size, SampleFormat format) {
    ProgramParse parse;
    ProgramParser(data, size < 0 ? 0 : size, format, &parse).run();
    return parse;
}

}  // namespace programs
