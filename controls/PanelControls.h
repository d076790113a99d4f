// The synth panel's controls, in one table that the panel program builds its
// widgets from, the artwork generator paints around, and the librarian names
// program fields by. Only the standard library: the art generator runs on the
// build machine and the librarian has no number type, so neither can see the
// panel or the engine.
#pragma once

#include <array>
#include <cstddef>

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

// The synth setting a knob sets, or the action a button takes, named after
// the synth's side (ControlId names what the panel shows). LEDs and the LCD
// drive nothing: they show.
enum class Drives : int {
    None,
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
    DelayTime,  // the line's length: position / 127 of kDelayLineCapacity
    DelayFeedback,
    DelayLevel,
    // buttons
    Oscillator1Waveform,
    Oscillator1Transpose,
    Oscillator2Waveform,
    Oscillator2Transpose,
    SecondFilter,
    PreviousProgram,
    NextProgram,
    SaveProgram,
};

struct PanelControl {
    ControlId id;
    ControlKind kind;
    int x, y;          // top-left corner, panel pixels
    int initialValue;  // until the panel's refresh at the end of its construction
    bool bipolar;      // a knob running -64 .. 63, centre 0
    bool unitRange;    // a knob showing engine values 0 .. 1.0 instead of -1.0 .. 1.0
    Drives drives;
};

// The delay line the panel's synth is built with, in samples (one second):
// the longest delay a program holds and the scale of the delay-time knob.
inline constexpr int kDelayLineCapacity = 44100;

// Digit cells of the program LCD.
inline constexpr int kLcdDigits = 3;

namespace panel_control {
constexpr PanelControl button(ControlId id, int x, int y, Drives d) {
    return {id, ControlKind::Button, x, y, 0, false, false, d};
}
constexpr PanelControl led(ControlId id, int x, int y, int lit) {
    return {id, ControlKind::Led, x, y, lit, false, false, Drives::None};
}
constexpr PanelControl knob(ControlId id, int x, int y, int value, Drives d, bool bipolar = false, bool unit = false) {
    return {id, ControlKind::Knob, x, y, value, bipolar, unit, d};
}
inline constexpr bool kBipolar = true, kUnit = true;
}  // namespace panel_control

// In the panel's creation order, which is also the order of drawing and
// hit-testing.
inline constexpr std::array<PanelControl, 45> kPanelControls{{
    panel_control::button(ControlId::PreviousProgram, 226, 228, Drives::PreviousProgram),
    panel_control::button(ControlId::NextProgram, 275, 228, Drives::NextProgram),
    panel_control::button(ControlId::SaveProgram, 250, 228, Drives::SaveProgram),
    {ControlId::ProgramLcd, ControlKind::Lcd, 223, 187, 0, false, false, Drives::None},
    panel_control::knob(ControlId::Envelope1Attack, 18, 149, 0, Drives::Envelope1Attack),
    panel_control::knob(ControlId::Envelope1Decay, 38, 149, 0, Drives::Envelope1Decay),
    panel_control::knob(ControlId::Envelope1Sustain, 58, 149, 127, Drives::Envelope1Sustain),
    panel_control::knob(ControlId::Envelope1Release, 78, 149, 0, Drives::Envelope1Release),
    panel_control::knob(ControlId::Envelope2Attack, 18, 189, 0, Drives::Envelope2Attack),
    panel_control::knob(ControlId::Envelope2Decay, 38, 189, 0, Drives::Envelope2Decay),
    panel_control::knob(ControlId::Envelope2Sustain, 58, 189, 127, Drives::Envelope2Sustain),
    panel_control::knob(ControlId::Envelope2Release, 78, 189, 0, Drives::Envelope2Release),
    panel_control::knob(ControlId::Lfo1Rate, 158, 149, 96, Drives::Lfo1Rate),
    panel_control::knob(ControlId::Lfo2Rate, 158, 189, 96, Drives::Lfo2Rate),
    panel_control::button(ControlId::Oscillator1Waveform, 8, 38, Drives::Oscillator1Waveform),
    panel_control::led(ControlId::Oscillator1SawLed, 26, 38, 1),
    panel_control::led(ControlId::Oscillator1TriangleLed, 26, 48, 0),
    panel_control::led(ControlId::Oscillator1PulseLed, 26, 58, 0),
    panel_control::button(ControlId::Oscillator1Octave, 58, 38, Drives::Oscillator1Transpose),
    panel_control::led(ControlId::Oscillator1OctaveDownLed, 76, 38, 0),
    panel_control::led(ControlId::Oscillator1OctaveZeroLed, 76, 48, 1),
    panel_control::led(ControlId::Oscillator1OctaveUpLed, 76, 58, 0),
    panel_control::knob(ControlId::Oscillator1PulseWidthMod, 108, 34, 0, Drives::Envelope1ToWidth1,
                        panel_control::kBipolar),
    panel_control::button(ControlId::Oscillator2Waveform, 8, 88, Drives::Oscillator2Waveform),
    panel_control::led(ControlId::Oscillator2SawLed, 26, 88, 1),
    panel_control::led(ControlId::Oscillator2TriangleLed, 26, 98, 0),
    panel_control::led(ControlId::Oscillator2PulseLed, 26, 108, 0),
    panel_control::button(ControlId::Oscillator2Octave, 58, 88, Drives::Oscillator2Transpose),
    panel_control::led(ControlId::Oscillator2OctaveDownLed, 76, 88, 0),
    panel_control::led(ControlId::Oscillator2OctaveZeroLed, 76, 98, 1),
    panel_control::led(ControlId::Oscillator2OctaveUpLed, 76, 108, 0),
    panel_control::knob(ControlId::Oscillator2PulseWidthMod, 108, 84, 0, Drives::Envelope1ToWidth2,
                        panel_control::kBipolar),
    panel_control::button(ControlId::FilterSlope, 158, 38, Drives::SecondFilter),
    panel_control::led(ControlId::FilterSlope12dBLed, 176, 38, 1),
    panel_control::led(ControlId::FilterSlope24dBLed, 176, 48, 0),
    panel_control::knob(ControlId::Cutoff, 158, 64, 127, Drives::Cutoff),
    panel_control::knob(ControlId::Resonance, 158, 94, 0, Drives::Resonance),
    panel_control::knob(ControlId::Envelope2ToCutoff, 198, 64, 0, Drives::Envelope2ToCutoff, panel_control::kBipolar),
    panel_control::knob(ControlId::Lfo2ToCutoff, 198, 94, 0, Drives::Lfo2ToCutoff, panel_control::kBipolar),
    panel_control::knob(ControlId::Volume, 267, 34, 127, Drives::Volume, false, panel_control::kUnit),
    panel_control::knob(ControlId::Lfo1ToAmplitude, 267, 64, 0, Drives::Lfo1ToAmplitude, panel_control::kBipolar),
    panel_control::knob(ControlId::OscillatorMix, 267, 94, 0, Drives::OscillatorMix, panel_control::kBipolar,
                        panel_control::kUnit),
    panel_control::knob(ControlId::DelayTime, 228, 149, 64, Drives::DelayTime, false, panel_control::kUnit),
    panel_control::knob(ControlId::DelayFeedback, 248, 149, 64, Drives::DelayFeedback, false, panel_control::kUnit),
    panel_control::knob(ControlId::DelayLevel, 268, 149, 0, Drives::DelayLevel, false, panel_control::kUnit),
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
    int count;                      // 3, or 2 for the slope
    std::array<ControlId, 3> leds;  // the setting's index 0, 1, 2; the first count of them
};

// Index k of a group is lit for its k-th setting: saw, triangle, pulse; an
// octave down, none, up; 12 dB (second filter out), 24 dB (in).
inline constexpr std::array<LedGroupLeds, 5> kLedGroups{{
    {LedGroup::Oscillator1Waveform, 3,
     {ControlId::Oscillator1SawLed, ControlId::Oscillator1TriangleLed, ControlId::Oscillator1PulseLed}},
    {LedGroup::Oscillator1Octave, 3,
     {ControlId::Oscillator1OctaveDownLed, ControlId::Oscillator1OctaveZeroLed, ControlId::Oscillator1OctaveUpLed}},
    {LedGroup::Oscillator2Waveform, 3,
     {ControlId::Oscillator2SawLed, ControlId::Oscillator2TriangleLed, ControlId::Oscillator2PulseLed}},
    {LedGroup::Oscillator2Octave, 3,
     {ControlId::Oscillator2OctaveDownLed, ControlId::Oscillator2OctaveZeroLed, ControlId::Oscillator2OctaveUpLed}},
    {LedGroup::FilterSlope, 2, {ControlId::FilterSlope12dBLed, ControlId::FilterSlope24dBLed, kNoLed}},
}};

constexpr const LedGroupLeds& ledGroupLeds(LedGroup group) { return kLedGroups[static_cast<std::size_t>(group)]; }

// The table's own rules, checked where it is compiled.
namespace panel_control {
constexpr bool isKnobTarget(Drives d) { return d >= Drives::Envelope1Attack && d <= Drives::DelayLevel; }
constexpr bool isButtonAction(Drives d) { return d >= Drives::Oscillator1Waveform && d <= Drives::SaveProgram; }

// Every number once, every target once, each kind with the targets it can
// have; only knobs bipolar or with the unit range.
constexpr bool rowsAreConsistent() {
    for (std::size_t i = 0; i < kPanelControls.size(); ++i) {
        const PanelControl& c = kPanelControls[i];
        for (std::size_t j = i + 1; j < kPanelControls.size(); ++j) {
            if (kPanelControls[j].id == c.id) return false;
            if (c.drives != Drives::None && kPanelControls[j].drives == c.drives) return false;
        }
        switch (c.kind) {
        case ControlKind::Knob:
            if (!isKnobTarget(c.drives)) return false;
            break;
        case ControlKind::Button:
            if (!isButtonAction(c.drives)) return false;
            break;
        case ControlKind::Led:
        case ControlKind::Lcd:
            if (c.drives != Drives::None) return false;
            break;
        }
        if (c.kind != ControlKind::Knob && (c.bipolar || c.unitRange)) return false;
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
              "kPanelControls: ids and targets once each, targets fitting the kind");
static_assert(panel_control::ledGroupsCoverTheLeds(), "kLedGroups: every LED of the panel in exactly one group");
