// What each field of a program file means to the synth and its panel: the
// range the programs write, what loading does to a value outside it, and the
// knob that shows it. The layout itself (offsets, blocks, names) is
// programs/ProgramLayout.h, and the parameter stored in a field (its knob,
// its shape) is params/ParameterTable.h; this table adds only meaning, one
// row per field of kProgramFields and in its order.
#pragma once

#include <cstdint>

#include "controls/PanelControls.h"
#include "params/ParameterTable.h"
#include "programs/NotePlayerSettings.h"
#include "programs/ProgramLayout.h"

namespace librarian {

using controls::ControlKind;
using controls::controlNumber;
using controls::kDelayLineCapacity;
using controls::kPanelControls;
using controls::PanelControl;
using programs::FieldType;
using programs::kArpModeFirst;
using programs::kArpModeLast;
using programs::kArpRangeFirst;
using programs::kArpRangeLast;
using programs::kArpStepMsFirst;
using programs::kArpStepMsLast;
using programs::kProgramFieldCount;
using programs::kProgramFields;
using programs::kVoiceNoteFirst;
using programs::kVoiceNoteLast;
using programs::kVoiceOctaveFirst;
using programs::kVoiceOctaveLast;
using programs::ProgramBlock;
using programs::ProgramField;
using programs::programFieldNamed;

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

namespace field_meaning {
inline constexpr FieldMeaning count(int offset) { return {offset, ValueCount, 0, 0, false, kNoKnob, false, false}; }
// A Sample in -1 .. 1 that no knob shows.
inline constexpr FieldMeaning sample(int offset, bool clamped = false) {
    return {offset, ValueSample, -1.0, 1.0, clamped, kNoKnob, false, false};
}
// The parameter the field at offset stores.
inline constexpr const params::Parameter& storedParameter(int offset) {
    return *params::parameterOfField(kProgramFields[offset / 4].name);
}
// A Sample shown by a knob, the one of the parameter stored there: in 0 .. 1
// when the knob has the unit range, -1 .. 1 otherwise.
inline constexpr FieldMeaning knobSample(int offset, bool clamped = false) {
    const params::Parameter& p = storedParameter(offset);
    return {offset, ValueSample, p.unitRange ? 0.0 : -1.0, 1.0, clamped, p.control, p.bipolar, p.unitRange};
}
// The delay line's length in samples, shown by the delay-time knob.
inline constexpr FieldMeaning delayLength(int offset) {
    const params::Parameter& p = storedParameter(offset);
    return {offset, ValueDelayLength, 0, kDelayLineCapacity, false, p.control, p.bipolar, p.unitRange};
}
// The loader itself moves a note-player value into its range.
inline constexpr FieldMeaning player(int offset, std::int32_t first, std::int32_t last) {
    return {offset, ValueNotePlayer, static_cast<double>(first), static_cast<double>(last), false, kNoKnob, false, false};
}
inline constexpr bool kClamped = true;
}  // namespace field_meaning

inline constexpr FieldMeaning kFieldMeanings[] = {
    // synth: the nine parameters in storage order, then the second filter
    field_meaning::count(0),
    field_meaning::knobSample(4),
    field_meaning::knobSample(8),
    field_meaning::knobSample(12),
    field_meaning::knobSample(16),
    field_meaning::knobSample(20),
    field_meaning::knobSample(24),
    field_meaning::knobSample(28),
    field_meaning::knobSample(32),
    field_meaning::knobSample(36),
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
    field_meaning::knobSample(88),
    field_meaning::knobSample(92),
    field_meaning::knobSample(96, field_meaning::kClamped),
    field_meaning::knobSample(100),
    field_meaning::count(104),
    field_meaning::knobSample(108),
    field_meaning::knobSample(112),
    field_meaning::knobSample(116, field_meaning::kClamped),
    field_meaning::knobSample(120),
    // filters: the render loop's last cutoff and resonance, clamped when loaded
    field_meaning::count(124),
    field_meaning::sample(128, field_meaning::kClamped),
    field_meaning::sample(132, field_meaning::kClamped),
    field_meaning::count(136),
    field_meaning::sample(140, field_meaning::kClamped),
    field_meaning::sample(144, field_meaning::kClamped),
    // LFO rates
    field_meaning::count(148),
    field_meaning::knobSample(152),
    field_meaning::count(156),
    field_meaning::knobSample(160),
    // delay: length, wet level, feedback
    field_meaning::count(164),
    // a length beyond the line is ignored, a negative one loads as 0
    field_meaning::delayLength(168),
    field_meaning::knobSample(172),
    field_meaning::knobSample(176),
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
        if ((m.value == ValueCount) != (f.type == FieldType::Count)) return false;
        if ((m.value == ValueSample) != (f.type == FieldType::Sample)) return false;
        if ((m.value == ValueNotePlayer) != (f.block == ProgramBlock::NotePlayer)) return false;
    }
    return true;
}
static_assert(meaningsFollowTheLayout(), "kFieldMeanings has one row per field of kProgramFields, in its order");

// Every knob of the panel shows exactly one field, and only knobs show fields.
constexpr bool meaningsShowEveryKnobOnce() {
    for (const PanelControl& c : kPanelControls) {
        int shown = 0;
        for (const FieldMeaning& m : kFieldMeanings) shown += m.knob == controlNumber(c.id) ? 1 : 0;
        if (shown != (c.kind == ControlKind::Knob ? 1 : 0)) return false;
    }
    return true;
}
static_assert(meaningsShowEveryKnobOnce(), "kFieldMeanings names each knob of kPanelControls once");

// Every parameter is stored in a field of the layout.
constexpr bool parametersAreStored() {
    for (const params::Parameter& p : params::kParameters)
        if (programFieldNamed(p.field) < 0) return false;
    return true;
}
static_assert(parametersAreStored(), "each parameter of the table names a field of the program file");

// The name the programs give a waveform code, or null for a code they never write.
inline const char* waveformName(std::int32_t code) {
    switch (code) {
    case 0: return "Pulse";
    case 1: return "Triangle";
    case 2: return "Saw";
    default: return nullptr;
    }
}

}  // namespace librarian
