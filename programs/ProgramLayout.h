// The program file's layout: ten counted blocks of component state (synth,
// oscillator 1 and 2, envelope 1 and 2, filter 1 and 2, LFO 1 and 2, delay)
// and then the note player's values, 208 bytes as written. This header is the
// one description of that layout: the program loading and saving, the panel,
// the tools, the tests and the command-line librarian all read it from here.
// It knows no number type: a Sample field is four bytes whose meaning the
// ProgramSampleFormat of the file gives. A counted block holds its owner's
// state bytes as the engine packs them (programs/SynthProgram.h maps the two),
// so the words, the waveform codes and the bounds are the engine's.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/StateWords.h"
#include "engine/StoredValue.h"
#include "engine/Waveform.h"

// Every field is a 32-bit word stored little-endian, as the engine keeps its
// state; what a Sample field's bits mean is the reader's business.
using engine::getInt;
using engine::getU32;
using engine::putInt;
using engine::putU32;

enum ProgramBlock : int {
    BlockSynth = 0,
    BlockOscillator1 = 1,
    BlockOscillator2 = 2,
    BlockEnvelope1 = 3,
    BlockEnvelope2 = 4,
    BlockFilter1 = 5,
    BlockFilter2 = 6,
    BlockLfo1 = 7,
    BlockLfo2 = 8,
    BlockDelay = 9,
    BlockNotePlayer = 10,  // the raw values after the counted blocks; it has no count
};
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
    kProgramCountedBlocks * (4 + kMaxProgramBlockBytes) + kProgramBlockSize[BlockNotePlayer];

// Offset of a block's first state byte in a file of 208 bytes (past its count).
constexpr int programBlockOffset(int block) {
    int offset = 0;
    for (int b = 0; b < block; ++b) offset += 4 + kProgramBlockSize[b];
    return block < kProgramCountedBlocks ? offset + 4 : offset;
}

enum ProgramFieldType : int {
    FieldCount = 0,   // a block's byte count, int32
    FieldInt = 1,     // int32
    FieldSample = 2,  // Sample: float bits or a Q20 raw value, by the program that wrote it
};

struct ProgramField {
    const char* name;
    int offset;  // in a file of 208 bytes
    int block;   // the ProgramBlock it belongs to; a count belongs to the block it counts
    ProgramFieldType type;
};

inline constexpr ProgramField kProgramFields[] = {
    {"synth count", 0, BlockSynth, FieldCount},
    {"volume", 4, BlockSynth, FieldSample},
    {"cutoff", 8, BlockSynth, FieldSample},
    {"resonance", 12, BlockSynth, FieldSample},
    {"env2ToCutoff", 16, BlockSynth, FieldSample},
    {"oscillatorMix", 20, BlockSynth, FieldSample},
    {"env1ToWidth1", 24, BlockSynth, FieldSample},
    {"env1ToWidth2", 28, BlockSynth, FieldSample},
    {"lfo1ToAmplitude", 32, BlockSynth, FieldSample},
    {"lfo2ToCutoff", 36, BlockSynth, FieldSample},
    {"secondFilter", 40, BlockSynth, FieldInt},
    {"oscillator 1 count", 44, BlockOscillator1, FieldCount},
    {"oscillator 1 waveform", 48, BlockOscillator1, FieldInt},
    {"oscillator 1 transposition", 52, BlockOscillator1, FieldInt},
    {"oscillator 1 width", 56, BlockOscillator1, FieldSample},
    {"oscillator 1 amplitude", 60, BlockOscillator1, FieldSample},
    {"oscillator 2 count", 64, BlockOscillator2, FieldCount},
    {"oscillator 2 waveform", 68, BlockOscillator2, FieldInt},
    {"oscillator 2 transposition", 72, BlockOscillator2, FieldInt},
    {"oscillator 2 width", 76, BlockOscillator2, FieldSample},
    {"oscillator 2 amplitude", 80, BlockOscillator2, FieldSample},
    {"envelope 1 count", 84, BlockEnvelope1, FieldCount},
    {"envelope 1 attack", 88, BlockEnvelope1, FieldSample},
    {"envelope 1 decay", 92, BlockEnvelope1, FieldSample},
    {"envelope 1 sustain", 96, BlockEnvelope1, FieldSample},
    {"envelope 1 release", 100, BlockEnvelope1, FieldSample},
    {"envelope 2 count", 104, BlockEnvelope2, FieldCount},
    {"envelope 2 attack", 108, BlockEnvelope2, FieldSample},
    {"envelope 2 decay", 112, BlockEnvelope2, FieldSample},
    {"envelope 2 sustain", 116, BlockEnvelope2, FieldSample},
    {"envelope 2 release", 120, BlockEnvelope2, FieldSample},
    {"filter 1 count", 124, BlockFilter1, FieldCount},
    {"filter 1 cutoff", 128, BlockFilter1, FieldSample},
    {"filter 1 resonance", 132, BlockFilter1, FieldSample},
    {"filter 2 count", 136, BlockFilter2, FieldCount},
    {"filter 2 cutoff", 140, BlockFilter2, FieldSample},
    {"filter 2 resonance", 144, BlockFilter2, FieldSample},
    {"lfo 1 count", 148, BlockLfo1, FieldCount},
    {"lfo 1 rate", 152, BlockLfo1, FieldSample},
    {"lfo 2 count", 156, BlockLfo2, FieldCount},
    {"lfo 2 rate", 160, BlockLfo2, FieldSample},
    {"delay count", 164, BlockDelay, FieldCount},
    {"delay length", 168, BlockDelay, FieldInt},
    {"delay wet", 172, BlockDelay, FieldSample},
    {"delay feedback", 176, BlockDelay, FieldSample},
    {"arpMode", 180, BlockNotePlayer, FieldInt},
    {"arpStepMs", 184, BlockNotePlayer, FieldInt},
    {"arpRange", 188, BlockNotePlayer, FieldInt},
    {"voiceOctave[0]", 192, BlockNotePlayer, FieldInt},
    {"voiceOctave[1]", 196, BlockNotePlayer, FieldInt},
    {"voiceNote[0]", 200, BlockNotePlayer, FieldInt},
    {"voiceNote[1]", 204, BlockNotePlayer, FieldInt},
};
inline constexpr int kProgramFieldCount = static_cast<int>(sizeof kProgramFields / sizeof kProgramFields[0]);

// How the Sample fields of a file are read: the float program stores IEEE
// single-precision bits, the fixed program Q20 raw values.
enum ProgramSampleFormat : int { SamplesFloat = 0, SamplesQ20 = 1 };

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
        if (kProgramFields[i].block == block) return i;
    return -1;
}
