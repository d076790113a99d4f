// Every parameter of the instrument in one table: what it is called by the
// score, the librarian, the program file and the panel, which knob or button
// shows it, how a position maps to the engine, the MIDI controller that turns
// it and what the help says about it. The panel's layout, the score's names,
// the librarian's field meanings, the MIDI map, the programs' --help and the
// README's controller table all read it from here, so adding a controller or
// renaming a label is one edit in one row.
//
// Only the standard library: the artwork generator (built for the build
// machine) paints the labels from it, and the librarian has no number type.
// The arithmetic of the mappings, which differs between the number types,
// is core/ParameterMapping.h.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace params {

// A parameter's number; the order of the table below.
enum class ParamId : int {
    // knobs
    Envelope1Attack,
    Envelope1Decay,
    Envelope1Sustain,
    Envelope1Release,
    Envelope2Attack,
    Envelope2Decay,
    Envelope2Sustain,
    Envelope2Release,
    Lfo1Rate,
    Lfo2Rate,
    Envelope1ToWidth1,
    Envelope1ToWidth2,
    Cutoff,
    Resonance,
    Envelope2ToCutoff,
    Lfo2ToCutoff,
    Volume,
    Lfo1ToAmplitude,
    OscillatorMix,
    DelayTime,
    DelayFeedback,
    DelayLevel,
    // choices, stepped by a button
    Oscillator1Waveform,
    Oscillator1Octave,
    Oscillator2Waveform,
    Oscillator2Octave,
    FilterSlope,
};
inline constexpr int kParamCount = 27;

constexpr int paramIndex(ParamId id) { return static_cast<int>(id); }

// How a position becomes the engine's value. v is a knob's control value
// (-1 .. 1 unipolar, -1 .. 0.984375 bipolar) and h = (v + 1) / 2.
enum class Mapping : int {
    Control,      // the engine takes v
    Level,        // the engine takes h
    DelayLength,  // the line's length: position x capacity / 127, in integers
    Waveform,     // choice 0 saw, 1 triangle, 2 pulse
    Octave,       // choice 0 an octave down, 1 none, 2 up
    Slope,        // choice 0 12 dB (one filter), 1 24 dB (both)
};

constexpr bool isChoice(Mapping m) { return m == Mapping::Waveform || m == Mapping::Octave || m == Mapping::Slope; }

inline constexpr int kNoController = -1;
// The engine's global parameter code (SynthParam, 0..8) a parameter sets, or
// kNoSynthParam for one a component holds.
inline constexpr int kNoSynthParam = -1;

struct Parameter {
    ParamId id;
    std::string_view name;        // scores, the librarian and hosts: lower camel case
    std::string_view engineName;  // the engine's spelling, which scores also accept; empty for none
    std::string_view field;       // the program file's field that stores it
    std::string_view label;       // printed on the panel at its control
    int control;                  // the panel control's number
    Mapping mapping;
    bool bipolar;        // a knob running -64 .. 63, centre 0
    bool unitRange;      // a knob showing engine values 0 .. 1 instead of -1 .. 1
    int initialPosition; // the panel's position until its first refresh
    int synthParam;      // SynthParam code, or kNoSynthParam
    int controller;      // the MIDI controller that turns it, or kNoController
    std::string_view help;  // what it does, for --help and the README
};

namespace param_row {
struct KnobShape {
    bool bipolar = false;
    bool unitRange = false;
};
inline constexpr KnobShape kUnipolar{false, false}, kBipolar{true, false}, kLevel{false, true},
    kBipolarLevel{true, true};

constexpr Parameter knob(ParamId id, std::string_view name, std::string_view engineName, std::string_view field,
                         std::string_view label, int control, Mapping mapping, KnobShape shape, int initial,
                         int synthParam, int controller, std::string_view help) {
    return {id,         name,          engineName, field,      label,      control, mapping,
            shape.bipolar, shape.unitRange, initial, synthParam, controller, help};
}
constexpr Parameter choice(ParamId id, std::string_view name, std::string_view field, std::string_view label,
                           int control, Mapping mapping, std::string_view help) {
    return {id, name, "", field, label, control, mapping, false, false, 0, kNoSynthParam, kNoController, help};
}
}  // namespace param_row

using param_row::choice;
using param_row::knob;
using param_row::kBipolar;
using param_row::kBipolarLevel;
using param_row::kLevel;
using param_row::kUnipolar;

// MIDI's own controller meanings where it has one for a knob of this panel
// (1 modulation wheel, 7 volume, 71..75 sound controllers, 91 effect depth);
// the other knobs, in the panel's id order, on 102 .. 115, a block MIDI
// leaves undefined.
inline constexpr std::array<Parameter, kParamCount> kParameters{{
    knob(ParamId::Envelope1Attack, "envelope1Attack", "", "envelope 1 attack", "A", 0, Mapping::Control, kUnipolar,
         0, kNoSynthParam, 73, "envelope 1 attack"),
    knob(ParamId::Envelope1Decay, "envelope1Decay", "", "envelope 1 decay", "D", 1, Mapping::Control, kUnipolar, 0,
         kNoSynthParam, 75, "envelope 1 decay"),
    knob(ParamId::Envelope1Sustain, "envelope1Sustain", "", "envelope 1 sustain", "S", 2, Mapping::Control,
         kUnipolar, 127, kNoSynthParam, 102, "envelope 1 sustain"),
    knob(ParamId::Envelope1Release, "envelope1Release", "", "envelope 1 release", "R", 3, Mapping::Control,
         kUnipolar, 0, kNoSynthParam, 72, "envelope 1 release"),
    knob(ParamId::Envelope2Attack, "envelope2Attack", "", "envelope 2 attack", "A", 4, Mapping::Control, kUnipolar,
         0, kNoSynthParam, 103, "envelope 2 attack"),
    knob(ParamId::Envelope2Decay, "envelope2Decay", "", "envelope 2 decay", "D", 5, Mapping::Control, kUnipolar, 0,
         kNoSynthParam, 104, "envelope 2 decay"),
    knob(ParamId::Envelope2Sustain, "envelope2Sustain", "", "envelope 2 sustain", "S", 6, Mapping::Control,
         kUnipolar, 127, kNoSynthParam, 105, "envelope 2 sustain"),
    knob(ParamId::Envelope2Release, "envelope2Release", "", "envelope 2 release", "R", 7, Mapping::Control,
         kUnipolar, 0, kNoSynthParam, 106, "envelope 2 release"),
    knob(ParamId::Lfo1Rate, "lfo1Rate", "", "lfo 1 rate", "RATE", 8, Mapping::Control, kUnipolar, 96,
         kNoSynthParam, 107, "LFO 1 rate"),
    knob(ParamId::Lfo2Rate, "lfo2Rate", "", "lfo 2 rate", "RATE", 9, Mapping::Control, kUnipolar, 96, kNoSynthParam,
         108, "LFO 2 rate"),
    knob(ParamId::Envelope1ToWidth1, "env1ToWidth1", "Env1ToWidth1", "env1ToWidth1", "PW MOD", 19, Mapping::Control,
         kBipolar, 0, 2, 109, "oscillator 1 pulse width modulation"),
    knob(ParamId::Envelope1ToWidth2, "env1ToWidth2", "Env1ToWidth2", "env1ToWidth2", "PW MOD", 29, Mapping::Control,
         kBipolar, 0, 3, 110, "oscillator 2 pulse width modulation"),
    knob(ParamId::Cutoff, "cutoff", "Cutoff", "cutoff", "CUTOFF", 33, Mapping::Control, kUnipolar, 127, 6, 74,
         "cutoff"),
    knob(ParamId::Resonance, "resonance", "Resonance", "resonance", "RESONANCE", 34, Mapping::Control, kUnipolar, 0,
         7, 71, "resonance"),
    knob(ParamId::Envelope2ToCutoff, "env2ToCutoff", "Env2ToCutoff", "env2ToCutoff", "ENV 2", 35, Mapping::Control,
         kBipolar, 0, 8, 111, "envelope 2 to cutoff"),
    knob(ParamId::Lfo2ToCutoff, "lfo2ToCutoff", "Lfo2ToCutoff", "lfo2ToCutoff", "LFO 2", 36, Mapping::Control,
         kBipolar, 0, 0, 1, "LFO 2 to cutoff (modulation wheel)"),
    knob(ParamId::Volume, "volume", "Volume", "volume", "VOLUME", 37, Mapping::Level, kLevel, 127, 5, 7, "volume"),
    knob(ParamId::Lfo1ToAmplitude, "lfo1ToAmplitude", "Lfo1ToAmplitude", "lfo1ToAmplitude", "LFO 1", 38,
         Mapping::Control, kBipolar, 0, 1, 112, "LFO 1 to amplitude"),
    knob(ParamId::OscillatorMix, "oscillatorMix", "OscillatorMix", "oscillatorMix", "OSC MIX", 39, Mapping::Level,
         kBipolarLevel, 0, 4, 113, "oscillator mix"),
    knob(ParamId::DelayTime, "delayTime", "", "delay length", "TIME", 40, Mapping::DelayLength, kLevel, 64,
         kNoSynthParam, 114, "delay time"),
    knob(ParamId::DelayFeedback, "delayFeedback", "", "delay feedback", "FDBK", 41, Mapping::Level, kLevel, 64,
         kNoSynthParam, 115, "delay feedback"),
    knob(ParamId::DelayLevel, "delayLevel", "", "delay wet", "LEVEL", 42, Mapping::Level, kLevel, 0, kNoSynthParam,
         91, "delay level"),
    choice(ParamId::Oscillator1Waveform, "oscillator1Waveform", "oscillator 1 waveform", "WAVE", 10,
           Mapping::Waveform, "oscillator 1 waveform: saw, triangle, pulse"),
    choice(ParamId::Oscillator1Octave, "oscillator1Octave", "oscillator 1 transposition", "OCTAVE", 14,
           Mapping::Octave, "oscillator 1 octave: down, none, up"),
    choice(ParamId::Oscillator2Waveform, "oscillator2Waveform", "oscillator 2 waveform", "WAVE", 20,
           Mapping::Waveform, "oscillator 2 waveform: saw, triangle, pulse"),
    choice(ParamId::Oscillator2Octave, "oscillator2Octave", "oscillator 2 transposition", "OCTAVE", 24,
           Mapping::Octave, "oscillator 2 octave: down, none, up"),
    choice(ParamId::FilterSlope, "filterSlope", "secondFilter", "SLOPE", 30, Mapping::Slope,
           "filter slope: 12 dB (one filter), 24 dB (two in series)"),
}};

constexpr const Parameter& parameter(ParamId id) { return kParameters[static_cast<std::size_t>(paramIndex(id))]; }

constexpr bool isKnob(const Parameter& p) { return !isChoice(p.mapping); }

// A knob's positions: 0 .. 127, or -64 .. 63 bipolar. A choice's: 0 to one
// less than its number of settings.
constexpr int lowestPosition(const Parameter& p) { return p.bipolar ? -64 : 0; }
constexpr int highestPosition(const Parameter& p) {
    switch (p.mapping) {
    case Mapping::Waveform:
    case Mapping::Octave: return 2;
    case Mapping::Slope: return 1;
    default: return p.bipolar ? 63 : 127;
    }
}
constexpr int clampedPosition(const Parameter& p, int position) {
    return position < lowestPosition(p) ? lowestPosition(p)
                                        : (position > highestPosition(p) ? highestPosition(p) : position);
}

// The position of a MIDI controller value 0 .. 127: a bipolar knob has its
// centre at 64.
constexpr int controllerPosition(const Parameter& p, int value) { return p.bipolar ? value - 64 : value; }

// The parameter called name, by either of its spellings; null for none.
constexpr const Parameter* findParameter(std::string_view name) {
    for (const Parameter& p : kParameters)
        if (name == p.name || (!p.engineName.empty() && name == p.engineName)) return &p;
    return nullptr;
}

// The parameter stored in the program file's field, or null.
constexpr const Parameter* parameterOfField(std::string_view field) {
    for (const Parameter& p : kParameters)
        if (field == p.field) return &p;
    return nullptr;
}

// The parameter shown by the panel control with that number, or null.
constexpr const Parameter* parameterOfControl(int control) {
    for (const Parameter& p : kParameters)
        if (p.control == control) return &p;
    return nullptr;
}

// The parameter a MIDI controller turns, or null.
constexpr const Parameter* parameterOfController(int controller) {
    if (controller == kNoController) return nullptr;
    for (const Parameter& p : kParameters)
        if (p.controller == controller) return &p;
    return nullptr;
}

// The table's own rules: every row in its id's place, every name, field,
// control, SynthParam code and controller once, controllers inside the
// range MIDI gives the ones a knob may take, only knobs with controllers and
// knob shapes, and the delay length the one integer knob.
constexpr bool parametersAreConsistent() {
    int synthParams = 0;
    for (std::size_t i = 0; i < kParameters.size(); ++i) {
        const Parameter& p = kParameters[i];
        if (static_cast<std::size_t>(paramIndex(p.id)) != i) return false;
        if (p.name.empty() || p.field.empty() || p.label.empty() || p.help.empty()) return false;
        if (findParameter(p.name) != &p || parameterOfField(p.field) != &p || parameterOfControl(p.control) != &p)
            return false;
        if (!p.engineName.empty() && findParameter(p.engineName) != &p) return false;
        if (isChoice(p.mapping) && (p.controller != kNoController || p.bipolar || p.unitRange)) return false;
        if (p.controller != kNoController) {
            if (p.controller < 0 || p.controller > 119 || parameterOfController(p.controller) != &p) return false;
            // the pedal and the registered parameters keep their meanings
            // (the channel mode messages are above 119)
            if (p.controller == 64 || p.controller == 6 || p.controller == 38 || p.controller == 100 ||
                p.controller == 101)
                return false;
        }
        if (p.synthParam != kNoSynthParam) {
            ++synthParams;
            for (std::size_t j = i + 1; j < kParameters.size(); ++j)
                if (kParameters[j].synthParam == p.synthParam) return false;
            if (p.engineName.empty()) return false;
        }
        if (isKnob(p) && (p.initialPosition < lowestPosition(p) || p.initialPosition > highestPosition(p)))
            return false;
    }
    return synthParams == 9;
}
static_assert(parametersAreConsistent(), "kParameters: one row per id, names, fields, controls and controllers once");

}  // namespace params
