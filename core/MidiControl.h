// MIDI playing the synth: notes through the note player (as B held, with a
// stack of held keys for last-note priority and the sustain pedal),
// controllers turning the instrument's knobs (the panel, if any, follows),
// program changes selecting slots, and MIDI clock stepping the arpeggiator. Whoever reads a port or a file
// hands each message to apply(), on the main thread between input passes;
// the class itself reads nothing and keeps no clock of its own.
#pragma once

#include <array>

#include "core/Instrument.h"
#include "midi/MidiMessage.h"
#include "params/ParameterTable.h"
#include "player/MidiNoteStack.h"
#include "player/NotePlayer.h"

namespace core {

using player::MidiNoteStack;
using player::NotePlayer;

class MidiControl {
public:
    static constexpr int kAllChannels = 0;
    static constexpr int kSustainPedal = 64;   // controller; down from 64 on
    static constexpr int kAllSoundOff = 120;
    static constexpr int kResetControllers = 121;
    static constexpr int kAllNotesOff = 123;
    // Registered parameter 0, the pitch bend range: chosen by controllers
    // 101 and 100 (both 0), set by data entry 6 (semitones) and 38 (cents).
    static constexpr int kDataEntry = 6, kDataEntryFine = 38, kRpnLow = 100, kRpnHigh = 101;
    static constexpr int kDefaultBendRange = 2;  // semitones each way
    static constexpr int kMaxBendRange = 24;
    static constexpr int kBendCentre = 8192;

    // channel: kAllChannels (0) to take every channel, 1 .. 16 for one;
    // anything else is taken as all channels. Instrument and player must
    // outlive the object.
    MidiControl(Instrument& instrument, NotePlayer& player, int channel = kAllChannels);

    MidiControl(const MidiControl&) = delete;
    MidiControl& operator=(const MidiControl&) = delete;

    // Acts on one message: on the main thread, between input passes.
    void apply(const midi::MidiMessage& message);

    int channel() const { return channel_; }

    // The bend range every channel starts with and returns to on reset,
    // in semitones; clamped to 0 .. kMaxBendRange.
    void setBendRange(int semitones);
    // A channel's bend range (0 .. 15) in cents.
    int bendRangeCents(int channel) const { return bendCents_[static_cast<std::size_t>(channel & 15)]; }

    // The pitch offset, in 1/128 semitones rounded to the nearest (a half
    // away from the centre), of a 14-bit bend value at a range in cents:
    // 8191 at 200 cents is 256 x 8191 / 8192 = 255.97, so 256.
    static int bendOffset(int value, int rangeCents);

    // The synth note a MIDI key plays on voice 0: key - 12, moved by octaves
    // into the synth's notes 0 .. 95.
    static int synthNote(int key);
    // The knob parameter a controller turns, or null when it turns none.
    static const params::Parameter* knobOfController(int controller);

    // For the tests: the keys sounding or kept by the pedal, newest last.
    const MidiNoteStack& stack() const { return stack_; }
    bool sustainDown() const { return sustain_; }

private:
    bool accepts(const midi::MidiMessage& message) const;
    void keyDown(int key);
    void keyUp(int key);
    void sustain(bool down);
    void controlChange(int channel, int controller, int value);
    void bend(int channel, int value);
    void registeredParameter(int channel, int controller, int value);
    void turnKnob(const params::Parameter& knob, int value);
    void resetControllers();
    void silence();
    void playTop(int before);

    Instrument& instrument_;
    NotePlayer& player_;
    int channel_;
    MidiNoteStack stack_;
    bool sustain_ = false;
    // Per channel: the bend range, the registered parameter chosen (high and
    // low byte; 127 is none) and the last bend value.
    int defaultBendCents_ = kDefaultBendRange * 100;
    std::array<int, 16> bendCents_;
    std::array<int, 16> rpnHigh_, rpnLow_;
    // The positions the current program gave the knobs that controllers
    // have moved since it was selected, for controller 121; -1000 where no
    // controller has moved the knob. Kept for one program: any other slot
    // selected makes them void.
    static constexpr int kUnmoved = -1000;
    std::array<int, params::kParamCount> programPosition_;
    int positionsOfProgram_ = -1;
};

// The controller map as plain text, for the programs' --help: one line per
// controller, then what MIDI input ignores.
const char* midiControllerHelp();

}  // namespace core
