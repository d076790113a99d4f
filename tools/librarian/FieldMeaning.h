// What each field of a program file means to the synth and its panel: the
// range the programs write, what loading does to a value outside it, and the
// knob that shows it. The layout itself (offsets, blocks, names) is
// engine/ProgramFile.h; this table adds only meaning, one row per field of
// kProgramFields and in its order.
#pragma once

#include <cstdint>

#include "programs/NotePlayerSettings.h"
#include "programs/ProgramLayout.h"

enum FieldValue : int {
    ValueCount = 0,          // a block's byte count
    ValueSample = 1,         // an engine value (Sample)
    ValueWaveform = 2,       // 0 Pulse, 1 Triangle, 2 Saw
    ValueTransposition = 3,  // 1/128 semitones: -1536, 0 or +1536
    ValueSwitch = 4,         // the second filter: 0 off, 1 on
    ValueDelayLength = 5,    // samples
    ValueNotePlayer = 6,     // an integer of the note player
};

inline constexpr int kNoKnob = -1;

struct FieldMeaning {
    int offset;      // as in kProgramFields, checked below
    FieldValue value;
    double minimum;  // the range as the programs write it: engine units for a
    double maximum;  // Sample, the integer range otherwise
    bool clampedOnLoad;  // loading clamps a value outside the range (sustain, filter cutoff and resonance)
    int knob;        // id of the panel knob showing the value, or kNoKnob
    bool bipolar;    // the knob runs -64 .. 63 (-63 .. 64 after a refresh)
    bool unitRange;  // the knob's range is 0 .. 1.0 instead of -1.0 .. 1.0
};

// The delay line the panel's synth is built with, in samples: the largest
// length a program holds, and the scale of the delay-time knob.
inline constexpr int kDelayCapacity = 44100;

namespace field_meaning {
inline constexpr FieldMeaning count(int offset) { return {offset, ValueCount, 0, 0, false, kNoKnob, false, false}; }
// A Sample in -1 .. 1 (or 0 .. 1 with unit), shown by a knob or by none.
inline constexpr FieldMeaning sample(int offset, int knob = kNoKnob, bool bipolar = false, bool unit = false,
                                     bool clamped = false) {
    return {offset, ValueSample, unit ? 0.0 : -1.0, 1.0, clamped, knob, bipolar, unit};
}
// The loader itself moves a note-player value into its range.
inline constexpr FieldMeaning player(int offset, std::int32_t first, std::int32_t last) {
    return {offset, ValueNotePlayer, static_cast<double>(first), static_cast<double>(last), false, kNoKnob, false, false};
}
inline constexpr bool kBipolar = true, kUnit = true, kClamped = true;
}  // namespace field_meaning

inline constexpr FieldMeaning kFieldMeanings[] = {
    // synth: the nine parameters in storage order, then the second filter
    field_meaning::count(0),
    field_meaning::sample(4, 37, false, field_meaning::kUnit),                       // volume
    field_meaning::sample(8, 33),                                                     // cutoff
    field_meaning::sample(12, 34),                                                    // resonance
    field_meaning::sample(16, 35, field_meaning::kBipolar),                           // env2ToCutoff
    field_meaning::sample(20, 39, field_meaning::kBipolar, field_meaning::kUnit),    // oscillatorMix
    field_meaning::sample(24, 19, field_meaning::kBipolar),                           // env1ToWidth1
    field_meaning::sample(28, 29, field_meaning::kBipolar),                           // env1ToWidth2
    field_meaning::sample(32, 38, field_meaning::kBipolar),                           // lfo1ToAmplitude
    field_meaning::sample(36, 36, field_meaning::kBipolar),                           // lfo2ToCutoff
    {40, ValueSwitch, 0, 1, false, kNoKnob, false, false},
    // oscillators: width and amplitude are the render loop's last settings
    field_meaning::count(44),
    {48, ValueWaveform, 0, 2, false, kNoKnob, false, false},
    {52, ValueTransposition, -1536, 1536, false, kNoKnob, false, false},
    field_meaning::sample(56),
    field_meaning::sample(60),
    field_meaning::count(64),
    {68, ValueWaveform, 0, 2, false, kNoKnob, false, false},
    {72, ValueTransposition, -1536, 1536, false, kNoKnob, false, false},
    field_meaning::sample(76),
    field_meaning::sample(80),
    // envelopes: attack, decay, sustain (clamped when loaded), release
    field_meaning::count(84),
    field_meaning::sample(88, 0),
    field_meaning::sample(92, 1),
    field_meaning::sample(96, 2, false, false, field_meaning::kClamped),
    field_meaning::sample(100, 3),
    field_meaning::count(104),
    field_meaning::sample(108, 4),
    field_meaning::sample(112, 5),
    field_meaning::sample(116, 6, false, false, field_meaning::kClamped),
    field_meaning::sample(120, 7),
    // filters: the render loop's last cutoff and resonance, clamped when loaded
    field_meaning::count(124),
    field_meaning::sample(128, kNoKnob, false, false, field_meaning::kClamped),
    field_meaning::sample(132, kNoKnob, false, false, field_meaning::kClamped),
    field_meaning::count(136),
    field_meaning::sample(140, kNoKnob, false, false, field_meaning::kClamped),
    field_meaning::sample(144, kNoKnob, false, false, field_meaning::kClamped),
    // LFO rates
    field_meaning::count(148),
    field_meaning::sample(152, 8),
    field_meaning::count(156),
    field_meaning::sample(160, 9),
    // delay: length, wet level, feedback
    field_meaning::count(164),
    // a length beyond the line is ignored, a negative one loads as 0
    {168, ValueDelayLength, 0, kDelayCapacity, false, 40, false, true},
    field_meaning::sample(172, 42, false, field_meaning::kUnit),
    field_meaning::sample(176, 41, false, field_meaning::kUnit),
    // note player
    field_meaning::player(180, kArpModeFirst, kArpModeLast),
    field_meaning::player(184, kArpStepMsFirst, kArpStepMsLast),
    field_meaning::player(188, kArpRangeFirst, kArpRangeLast),
    field_meaning::player(192, kVoiceOctaveFirst, kVoiceOctaveLast),
    field_meaning::player(196, kVoiceOctaveFirst, kVoiceOctaveLast),
    field_meaning::player(200, kVoiceNoteFirst, kVoiceNoteLast),
    field_meaning::player(204, kVoiceNoteFirst, kVoiceNoteLast),
};

// One row per field of the layout, at its offset, a Sample row for every
// Sample field and a count row for every count.
constexpr bool meaningsFollowTheLayout() {
    if (static_cast<int>(sizeof kFieldMeanings / sizeof kFieldMeanings[0]) != kProgramFieldCount) return false;
    for (int i = 0; i < kProgramFieldCount; ++i) {
        const ProgramField& f = kProgramFields[i];
        const FieldMeaning& m = kFieldMeanings[i];
        if (m.offset != f.offset) return false;
        if ((m.value == ValueCount) != (f.type == FieldCount)) return false;
        if ((m.value == ValueSample) != (f.type == FieldSample)) return false;
        if ((m.value == ValueNotePlayer) != (f.block == BlockNotePlayer)) return false;
    }
    return true;
}
static_assert(meaningsFollowTheLayout(), "kFieldMeanings has one row per field of kProgramFields, in its order");

// The name the programs give a waveform code, or null for a code they never write.
inline const char* waveformName(std::int32_t code) {
    switch (code) {
    case 0: return "Pulse";
    case 1: return "Triangle";
    case 2: return "Saw";
    default: return nullptr;
    }
}
