// The program file's layout: ten counted blocks of component state (synth,
// oscillator 1 and 2, envelope 1 and 2, filter 1 and 2, LFO 1 and 2, delay)
// and then the note player's values, 208 bytes as written. This header is the
// one description of that layout: the program loading and saving, the panel,
// the tools, the tests and the command-line librarian all read it from here.
// It knows no number type: a Sample field is four bytes whose meaning the
// SampleFormat of the file gives. A counted block holds its owner's
// state bytes as the engine packs them (programs/SynthProgram.h maps the two),
// so the words, the waveform codes and the bounds are the engine's.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/StateWords.h"
#include "engine/StoredValue.h"
#include "engine/Waveform.h"

namespace programs {

// Every field is a 32-bit word stored little-endian, as the engine keeps its
// state; what a Sample field's bits mean is the reader's business.
using engine::getInt;
using engine::getU32;
using engine::putInt;
using engine::putU32;

enum class ProgramBlock : int {
    Synth = 0,
    Oscillator1 = 1,
    Oscillator2 = 2,
    Envelope1 = 3,
    Envelope2 = 4,
    Filter1 = 5,
    Filter2 = 6,
    Lfo1 = 7,
    Lfo2 = 8,
    Delay = 9,
    NotePlayer = 10,  // the raw values after the counted blocks; it has no count
};
// A block's number: its place in the file, which the field table and the
// per-block arrays are indexed by.
constexpr int blockNumber(ProgramBlock b) { return static_cast<int>(b); }

inline constexpr int kProgramCountedBlocks = 10;
inline constexpr int kProgramBlocks = 11;

// Bytes of each block's owner state (the note player's: seven int32).
inline constexpr int kProgramBlockSize[kProgramBlocks] = {40, 16, 16, 16, 16, 8, 8, 4, 4, 12, 28};
inline constexpr int kProgramFileSize = 208;

// The largest byte count a file may give a block. The owners store 4 to 40
// bytes; a count above this is damage, not a newer kind of block, and the
// limit bounds what a load reads and holds.
inline constexpr int kMaxProgramBlockBytes = 4096;
inline constexpr int kMaxProgramFileBytes =
    kProgramCountedBlocks * (4 + kMaxProgramBlockBytes) + kProgramBlockSize[blockNumber(ProgramBlock::NotePlayer)];

// Offset of a block's first state byte in a file of 208 bytes (past its count).
constexpr int programBlockOffset(int block) {
    int offset = 0;
    for (int b = 0; b < block; ++b) offset += 4 + kProgramBlockSize[b];
    return block < kProgramCountedBlocks ? offset + 4 : offset;
}
constexpr int programBlockOffset(ProgramBlock block) { return programBlockOffset(blockNumber(block)); }

enum class FieldType : int {
    Count = 0,   // a block's byte count, int32
    Int = 1,     // int32
    Sample = 2,  // Sample: float bits or a Q20 raw value, by the program that wrote it
};

struct ProgramField {
    const char* name;
    int offset;          // in a file of 208 bytes
    ProgramBlock block;  // a count belongs to the block it counts
    FieldType type;
};

inline constexpr ProgramField kProgramFields[] = {
    {"synth count", 0, ProgramBlock::Synth, FieldType::Count},
    {"volume", 4, ProgramBlock::Synth, FieldType::Sample},
    {"cutoff", 8, ProgramBlock::Synth, FieldType::Sample},
    {"resonance", 12, ProgramBlock::Synth, FieldType::Sample},
    {"env2ToCutoff", 16, ProgramBlock::Synth, FieldType::Sample},
    {"oscillatorMix", 20, ProgramBlock::Synth, FieldType::Sample},
    {"env1ToWidth1", 24, ProgramBlock::Synth, FieldType::Sample},
    {"env1ToWidth2", 28, ProgramBlock::Synth, FieldType::Sample},
    {"lfo1ToAmplitude", 32, ProgramBlock::Synth, FieldType::Sample},
    {"lfo2ToCutoff", 36, ProgramBlock::Synth, FieldType::Sample},
    {"secondFilter", 40, ProgramBlock::Synth, FieldType::Int},
    {"oscillator 1 count", 44, ProgramBlock::Oscillator1, FieldType::Count},
    {"oscillator 1 waveform", 48, ProgramBlock::Oscillator1, FieldType::Int},
    {"oscillator 1 transposition", 52, ProgramBlock::Oscillator1, FieldType::Int},
    {"oscillator 1 width", 56, ProgramBlock::Oscillator1, FieldType::Sample},
    {"oscillator 1 amplitude", 60, ProgramBlock::Oscillator1, FieldType::Sample},
    {"oscillator 2 count", 64, ProgramBlock::Oscillator2, FieldType::Count},
    {"oscillator 2 waveform", 68, ProgramBlock::Oscillator2, FieldType::Int},
    {"oscillator 2 transposition", 72, ProgramBlock::Oscillator2, FieldType::Int},
    {"oscillator 2 width", 76, ProgramBlock::Oscillator2, FieldType::Sample},
    {"oscillator 2 amplitude", 80, ProgramBlock::Oscillator2, FieldType::Sample},
    {"envelope 1 count", 84, ProgramBlock::Envelope1, FieldType::Count},
    {"envelope 1 attack", 88, ProgramBlock::Envelope1, FieldType::Sample},
    {"envelope 1 decay", 92, ProgramBlock::Envelope1, FieldType::Sample},
    {"envelope 1 sustain", 96, ProgramBlock::Envelope1, FieldType::Sample},
    {"envelope 1 release", 100, ProgramBlock::Envelope1, FieldType::Sample},
    {"envelope 2 count", 104, ProgramBlock::Envelope2, FieldType::Count},
    {"envelope 2 attack", 108, ProgramBlock::Envelope2, FieldType::Sample},
    {"envelope 2 decay", 112, ProgramBlock::Envelope2, FieldType::Sample},
    {"envelope 2 sustain", 116, ProgramBlock::Envelope2, FieldType::Sample},
    {"envelope 2 release", 120, ProgramBlock::Envelope2, FieldType::Sample},
    {"filter 1 count", 124, ProgramBlock::Filter1, FieldType::Count},
    {"filter 1 cutoff", 128, ProgramBlock::Filter1, FieldType::Sample},
    {"filter 1 resonance", 132, ProgramBlock::Filter1, FieldType::Sample},
    {"filter 2 count", 136, ProgramBlock::Filter2, FieldType::Count},
    {"filter 2 cutoff", 140, ProgramBlock::Filter2, FieldType::Sample},
    {"filter 2 resonance", 144, ProgramBlock::Filter2, FieldType::Sample},
    {"lfo 1 count", 148, ProgramBlock::Lfo1, FieldType::Count},
    {"lfo 1 rate", 152, ProgramBlock::Lfo1, FieldType::Sample},
    {"lfo 2 count", 156, ProgramBlock::Lfo2, FieldType::Count},
    {"lfo 2 rate", 160, ProgramBlock::Lfo2, FieldType::Sample},
    {"delay count", 164, ProgramBlock::Delay, FieldType::Count},
    {"delay length", 168, ProgramBlock::Delay, FieldType::Int},
    {"delay wet", 172, ProgramBlock::Delay, FieldType::Sample},
    {"delay feedback", 176, ProgramBlock::Delay, FieldType::Sample},
    {"arpMode", 180, ProgramBlock::NotePlayer, FieldType::Int},
    {"arpStepMs", 184, ProgramBlock::NotePlayer, FieldType::Int},
    {"arpRange", 188, ProgramBlock::NotePlayer, FieldType::Int},
    {"voiceOctave[0]", 192, ProgramBlock::NotePlayer, FieldType::Int},
    {"voiceOctave[1]", 196, ProgramBlock::NotePlayer, FieldType::Int},
    {"voiceNote[0]", 200, ProgramBlock::NotePlayer, FieldType::Int},
    {"voiceNote[1]", 204, ProgramBlock::NotePlayer, FieldType::Int},
};
inline constexpr int kProgramFieldCount = static_cast<int>(sizeof kProgramFields / sizeof kProgramFields[0]);

// How the Sample fields of a file are read: the float program stores IEEE
// single-precision bits, the fixed program Q20 raw values.
enum class SampleFormat : int { Float = 0, Q20 = 1 };

// The largest magnitude a float Sample field may hold: what the float engine
// lets into a stored field (engine/StoredValue.h). Beyond it the synth's level
// and cutoff products can overflow to infinity and from there to NaN.
inline constexpr float kMaxFloatSampleMagnitude = engine::kMaxFloatSampleMagnitude;

// The codes of the two enumerated fields. A waveform is one of the
// oscillator's codes: 0 Pulse, 1 Triangle, 2 Saw (the panel's three), or 3,
// no waveform, a silent oscillator, which is what any other code loads as,
// since the oscillator sounds so for it. The second-filter switch is 0 off or
// 1 on; the synth runs the second filter for any value but 0, so any other
// value loads as 1, which sounds the same.
inline constexpr std::int32_t kFirstWaveformCode = engine::Pulse, kLastPanelWaveformCode = engine::Saw;
inline constexpr std::int32_t kNoWaveformCode = engine::NoWaveform;

constexpr std::int32_t loadedWaveformCode(std::int32_t code) { return engine::knownWaveform(code); }
constexpr std::int32_t loadedSwitchValue(std::int32_t value) { return value != 0 ? 1 : 0; }

// The field table must tile the 208 bytes in order, 4 bytes a field, with
// each block's count just before its first state byte.
constexpr bool programFieldsTileTheLayout() {
    for (int i = 0; i < kProgramFieldCount; ++i) {
        const ProgramField& f = kProgramFields[i];
        if (f.offset != 4 * i) return false;
        const int block = blockNumber(f.block);
        if (block < 0 || block >= kProgramBlocks) return false;
        const int start = programBlockOffset(block);
        if (f.type == FieldType::Count) {
            if (block >= kProgramCountedBlocks || f.offset != start - 4) return false;
        } else if (f.offset < start || f.offset >= start + kProgramBlockSize[block]) {
            return false;
        }
    }
    const int notePlayer = blockNumber(ProgramBlock::NotePlayer);
    return 4 * kProgramFieldCount == kProgramFileSize &&
           programBlockOffset(notePlayer) + kProgramBlockSize[notePlayer] == kProgramFileSize;
}
static_assert(programFieldsTileTheLayout(), "the field table describes the layout of 208 bytes");

// The index in kProgramFields of the field called name, or -1.
constexpr int programFieldNamed(std::string_view name) {
    for (int i = 0; i < kProgramFieldCount; ++i)
        if (name == kProgramFields[i].name) return i;
    return -1;
}

// The first field of a block: its count, or for the note player its first value.
constexpr int firstProgramFieldOf(int block) {
    for (int i = 0; i < kProgramFieldCount; ++i)
        if (blockNumber(kProgramFields[i].block) == block) return i;
    return -1;
}
constexpr int firstProgramFieldOf(ProgramBlock block) { return firstProgramFieldOf(blockNumber(block)); }

}  // namespace programs
