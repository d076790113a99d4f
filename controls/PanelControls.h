// The synth panel's controls, in one table that the panel program builds its
// widgets from, the artwork generator paints around, and the librarian names
// program fields by. Only the standard library: the art generator runs on the
// build machine and the librarian has no number type, so neither can see the
// panel or the engine.
#pragma once

#include <array>
#include <cstddef>

#include "params/ParameterTable.h"

namespace controls {

// A control's number. Scores (`knob ID V`, `press ID`) and widgetById use
// these numbers, so they keep their values; 18 and 28 have no control.
enum class ControlId : int {
    Envelope1Attack = 0,
    Envelope1Decay = 1,
    Envelope1Sustain = 2,
    Envelope1Release = 3,
    Envelope2Attack = 4,
    Envelope2Decay = 5,
    Envelope2Sustain = 6,
    Envelope2Release = 7,
    Lfo1Rate = 8,
    Lfo2Rate = 9,
    Oscillator1Waveform = 10,  // button stepping saw, triangle, pulse
    Oscillator1SawLed = 11,
    Oscillator1TriangleLed = 12,
    Oscillator1PulseLed = 13,
    Oscillator1Octave = 14,  // button stepping an octave down, none, up
    Oscillator1OctaveDownLed = 15,
    Oscillator1OctaveZeroLed = 16,
    Oscillator1OctaveUpLed = 17,
    Oscillator1PulseWidthMod = 19,  // how far envelope 1 moves the pulse width
    Oscillator2Waveform = 20,
    Oscillator2SawLed = 21,
    Oscillator2TriangleLed = 22,
    Oscillator2PulseLed = 23,
    Oscillator2Octave = 24,
    Oscillator2OctaveDownLed = 25,
    Oscillator2OctaveZeroLed = 26,
    Oscillator2OctaveUpLed = 27,
    Oscillator2PulseWidthMod = 29,
    FilterSlope = 30,  // button: the second filter in (24 dB) or out (12 dB)
    FilterSlope12dBLed = 31,
    FilterSlope24dBLed = 32,
    Cutoff = 33,
    Resonance = 34,
    Envelope2ToCutoff = 35,
    Lfo2ToCutoff = 36,
    Volume = 37,
    Lfo1ToAmplitude = 38,
    OscillatorMix = 39,
    DelayTime = 40,
    DelayFeedback = 41,
    DelayLevel = 42,
    ProgramLcd = 43,  // the current program slot, or "Err"
    PreviousProgram = 44,
    NextProgram = 45,
    SaveProgram = 46,
};

constexpr int controlNumber(ControlId id) { return static_cast<int>(id); }

// The values are the panel toolkit's widget kinds (the panel checks them).
enum class ControlKind : int { Button = 0, Led = 1, Knob = 2, Lcd = 3 };

// What a program button does. Knobs and the other buttons set a parameter
// (params/ParameterTable.h); LEDs and the LCD show.
enum class ProgramAction : int { None, PreviousProgram, NextProgram, SaveProgram };

struct PanelControl {
    ControlId id;
    ControlKind kind;
    int x, y;          // top-left corner, panel pixels
    int initialValue;  // until the panel's refresh at the end of its construction
    bool bipolar;      // a knob running -64 .. 63, centre 0
    bool unitRange;    // a knob showing engine values 0 .. 1.0 instead of -1.0 .. 1.0
    int param;             // index of what a knob or a stepping button sets (parameter()); kNoParam for the rest
    ProgramAction action;  // what a program button does

    static constexpr int kNoParam = -1;
    // The parameter the control sets, or null.
    constexpr const params::Parameter* parameter() const {
        return param == kNoParam ? nullptr : &params::kParameters[static_cast<std::size_t>(param)];
    }
};

// The delay line the panel's synth is built with, in samples (one second):
// the longest delay a program holds and the scale of the delay-time knob.
inline constexpr int kDelayLineCapacity = 44100;

// Digit cells of the program LCD.
inline constexpr int kLcdDigits = 3;

namespace panel_control {
// A knob or a stepping button: its shape, start value and number are the
// parameter's.
constexpr PanelControl knob(params::ParamId p, int x, int y) {
    const params::Parameter& q = params::parameter(p);
    return {static_cast<ControlId>(q.control), ControlKind::Knob, x, y, q.initialPosition, q.bipolar, q.unitRange,
            params::paramIndex(p), ProgramAction::None};
}
constexpr PanelControl stepper(params::ParamId p, int x, int y) {
    const params::Parameter& q = params::parameter(p);
    return {static_cast<ControlId>(q.control), ControlKind::Button, x, y, 0, false, false, params::paramIndex(p),
            ProgramAction::None};
}
constexpr PanelControl button(ControlId id, int x, int y, ProgramAction a) {
    return {id, ControlKind::Button, x, y, 0, false, false, PanelControl::kNoParam, a};
}
constexpr PanelControl led(ControlId id, int x, int y, int lit) {
    return {id, ControlKind::Led, x, y, lit, false, false, PanelControl::kNoParam, ProgramAction::None};
}
}  // namespace panel_control

// In the panel's creation order, which is also the order of drawing and
// hit-testing.
inline constexpr std::array<PanelControl, 45> kPanelControls{{
    panel_control::button(ControlId::PreviousProgram, 226, 228, ProgramAction::PreviousProgram),
    panel_control::button(ControlId::NextProgram, 275, 228, ProgramAction::NextProgram),
    panel_control::button(ControlId::SaveProgram, 250, 228, ProgramAction::SaveProgram),
    {ControlId::ProgramLcd, ControlKind::Lcd, 223, 187, 0, false, false, PanelControl::kNoParam, ProgramAction::None},
    panel_control::knob(params::ParamId::Envelope1Attack, 18, 149),
    panel_control::knob(params::ParamId::Envelope1Decay, 38, 149),
    panel_control::knob(params::ParamId::Envelope1Sustain, 58, 149),
    panel_control::knob(params::ParamId::Envelope1Release, 78, 149),
    panel_control::knob(params::ParamId::Envelope2Attack, 18, 189),
    panel_control::knob(params::ParamId::Envelope2Decay, 38, 189),
    panel_control::knob(params::ParamId::Envelope2Sustain, 58, 189),
    panel_control::knob(params::ParamId::Envelope2Release, 78, 189),
    panel_control::knob(params::ParamId::Lfo1Rate, 158, 149),
    panel_control::knob(params::ParamId::Lfo2Rate, 158, 189),
    panel_control::stepper(params::ParamId::Oscillator1Waveform, 8, 38),
    panel_control::led(ControlId::Oscillator1SawLed, 26, 38, 1),
    panel_control::led(ControlId::Oscillator1TriangleLed, 26, 48, 0),
    panel_control::led(ControlId::Oscillator1PulseLed, 26, 58, 0),
    panel_control::stepper(params::ParamId::Oscillator1Octave, 58, 38),
    panel_control::led(ControlId::Oscillator1OctaveDownLed, 76, 38, 0),
    panel_control::led(ControlId::Oscillator1OctaveZeroLed, 76, 48, 1),
    panel_control::led(ControlId::Oscillator1OctaveUpLed, 76, 58, 0),
    panel_control::knob(params::ParamId::Envelope1ToWidth1, 108, 34),
    panel_control::stepper(params::ParamId::Oscillator2Waveform, 8, 88),
    panel_control::led(ControlId::Oscillator2SawLed, 26, 88, 1),
    panel_control::led(ControlId::Oscillator2TriangleLed, 26, 98, 0),
    panel_control::led(ControlId::Oscillator2PulseLed, 26, 108, 0),
    panel_control::stepper(params::ParamId::Oscillator2Octave, 58, 88),
    panel_control::led(ControlId::Oscillator2OctaveDownLed, 76, 88, 0),
    panel_control::led(ControlId::Oscillator2OctaveZeroLed, 76, 98, 1),
    panel_control::led(ControlId::Oscillator2OctaveUpLed, 76, 108, 0),
    panel_control::knob(params::ParamId::Envelope1ToWidth2, 108, 84),
    panel_control::stepper(params::ParamId::FilterSlope, 158, 38),
    panel_control::led(ControlId::FilterSlope12dBLed, 176, 38, 1),
    panel_control::led(ControlId::FilterSlope24dBLed, 176, 48, 0),
    panel_control::knob(params::ParamId::Cutoff, 158, 64),
    panel_control::knob(params::ParamId::Resonance, 158, 94),
    panel_control::knob(params::ParamId::Envelope2ToCutoff, 198, 64),
    panel_control::knob(params::ParamId::Lfo2ToCutoff, 198, 94),
    panel_control::knob(params::ParamId::Volume, 267, 34),
    panel_control::knob(params::ParamId::Lfo1ToAmplitude, 267, 64),
    panel_control::knob(params::ParamId::OscillatorMix, 267, 94),
    panel_control::knob(params::ParamId::DelayTime, 228, 149),
    panel_control::knob(params::ParamId::DelayFeedback, 248, 149),
    panel_control::knob(params::ParamId::DelayLevel, 268, 149),
}};

// The control with that number, or null when none has it.
constexpr const PanelControl* findPanelControl(int number) {
    for (const PanelControl& c : kPanelControls)
        if (controlNumber(c.id) == number) return &c;
    return nullptr;
}

// The row of a control. Every ControlId has one: 45 ids, 45 rows, no id twice.
constexpr const PanelControl& panelControl(ControlId id) { return *findPanelControl(controlNumber(id)); }

// The LEDs that together show one discrete setting.
enum class LedGroup : int {
    Oscillator1Waveform = 0,
    Oscillator1Octave = 1,
    Oscillator2Waveform = 2,
    Oscillator2Octave = 3,
    FilterSlope = 4,
};

// The unused third place of a group of two; no control has this number.
inline constexpr ControlId kNoLed = static_cast<ControlId>(-1);

struct LedGroupLeds {
    LedGroup group;
    params::ParamId choice;         // the setting the group shows
    int count;                      // 3, or 2 for the slope
    std::array<ControlId, 3> leds;  // the setting's index 0, 1, 2; the first count of them
};

// Index k of a group is lit for its k-th setting: saw, triangle, pulse; an
// octave down, none, up; 12 dB (second filter out), 24 dB (in).
inline constexpr std::array<LedGroupLeds, 5> kLedGroups{{
    {LedGroup::Oscillator1Waveform, params::ParamId::Oscillator1Waveform, 3,
     {ControlId::Oscillator1SawLed, ControlId::Oscillator1TriangleLed, ControlId::Oscillator1PulseLed}},
    {LedGroup::Oscillator1Octave, params::ParamId::Oscillator1Octave, 3,
     {ControlId::Oscillator1OctaveDownLed, ControlId::Oscillator1OctaveZeroLed, ControlId::Oscillator1OctaveUpLed}},
    {LedGroup::Oscillator2Waveform, params::ParamId::Oscillator2Waveform, 3,
     {ControlId::Oscillator2SawLed, ControlId::Oscillator2TriangleLed, ControlId::Oscillator2PulseLed}},
    {LedGroup::Oscillator2Octave, params::ParamId::Oscillator2Octave, 3,
     {ControlId::Oscillator2OctaveDownLed, ControlId::Oscillator2OctaveZeroLed, ControlId::Oscillator2OctaveUpLed}},
    {LedGroup::FilterSlope, params::ParamId::FilterSlope, 2, {ControlId::FilterSlope12dBLed, ControlId::FilterSlope24dBLed, kNoLed}},
}};

constexpr const LedGroupLeds& ledGroupLeds(LedGroup group) { return kLedGroups[static_cast<std::size_t>(group)]; }

// The group that shows a choice, or null for a parameter no LEDs show.
constexpr const LedGroupLeds* ledGroupOf(params::ParamId choice) {
    for (const LedGroupLeds& g : kLedGroups)
        if (g.choice == choice) return &g;
    return nullptr;
}

// The table's own rules, checked where it is compiled.
namespace panel_control {
// Every number once; every parameter on exactly one control, the one its row
// names, a knob for a knob parameter and a button for a choice; the program
// buttons with their actions; only knobs bipolar or with the unit range.
constexpr bool rowsAreConsistent() {
    for (std::size_t i = 0; i < kPanelControls.size(); ++i) {
        const PanelControl& c = kPanelControls[i];
        for (std::size_t j = i + 1; j < kPanelControls.size(); ++j) {
            if (kPanelControls[j].id == c.id) return false;
            if (c.param != PanelControl::kNoParam && kPanelControls[j].param == c.param) return false;
        }
        if (c.param != PanelControl::kNoParam) {
            // Indices, not pointers: the compiler's checks of pointers may
            // keep a comparison with null out of a constant expression.
            if (c.param < 0 || c.param >= params::kParamCount) return false;
            const params::Parameter& p = params::kParameters[static_cast<std::size_t>(c.param)];
            if (p.control != controlNumber(c.id)) return false;
            if (c.kind != (params::isKnob(p) ? ControlKind::Knob : ControlKind::Button)) return false;
            if (c.action != ProgramAction::None) return false;
        } else if (c.kind == ControlKind::Knob || (c.kind == ControlKind::Button) != (c.action != ProgramAction::None)) {
            return false;
        }
        if (c.kind != ControlKind::Knob && (c.bipolar || c.unitRange)) return false;
    }
    for (const params::Parameter& p : params::kParameters) {
        int rows = 0;
        for (const PanelControl& c : kPanelControls) rows += c.param == params::paramIndex(p.id) ? 1 : 0;
        if (rows != 1) return false;
    }
    return true;
}

// How many group places hold the LED.
constexpr int ledGroupPlaces(ControlId led) {
    int places = 0;
    for (const LedGroupLeds& group : kLedGroups)
        for (int k = 0; k < group.count; ++k) places += group.leds[static_cast<std::size_t>(k)] == led ? 1 : 0;
    return places;
}

// Each group in its enumerator's place, and every LED of the panel in exactly
// one place of one group (so a group holds nothing but LEDs).
constexpr bool ledGroupsCoverTheLeds() {
    int places = 0;
    for (std::size_t g = 0; g < kLedGroups.size(); ++g) {
        if (static_cast<std::size_t>(kLedGroups[g].group) != g) return false;
        if (kLedGroups[g].count < 2 || kLedGroups[g].count > 3) return false;
        // as many LEDs as the choice has settings
        if (kLedGroups[g].count != params::highestPosition(params::parameter(kLedGroups[g].choice)) + 1) return false;
        places += kLedGroups[g].count;
    }
    int leds = 0;
    for (const PanelControl& c : kPanelControls) {
        if (c.kind != ControlKind::Led) continue;
        if (ledGroupPlaces(c.id) != 1) return false;
        ++leds;
    }
    return places == leds;
}
}  // namespace panel_control

static_assert(panel_control::rowsAreConsistent(),
              "kPanelControls: ids and parameters once each, each on a control of its kind");
static_assert(panel_control::ledGroupsCoverTheLeds(), "kLedGroups: every LED of the panel in exactly one group");

}  // namespace controls
