#include "player/MidiControl.h"

#include <cstddef>

namespace {

using midi::MessageKind;

// Controller number -> knob. MIDI's own meanings where it has one for a
// knob of this panel; the other knobs, in the panel's id order, on 102 ..
// 115, a block MIDI leaves undefined.
struct ControllerKnob {
    int controller;
    ControlId knob;
    const char* meaning;  // for the help text
};

constexpr ControllerKnob kControllerKnobs[] = {
    {1, ControlId::Lfo2ToCutoff, "modulation wheel: LFO 2 to cutoff"},
    {7, ControlId::Volume, "volume"},
    {71, ControlId::Resonance, "resonance"},
    {72, ControlId::Envelope1Release, "envelope 1 release"},
    {73, ControlId::Envelope1Attack, "envelope 1 attack"},
    {74, ControlId::Cutoff, "cutoff"},
    {75, ControlId::Envelope1Decay, "envelope 1 decay"},
    {91, ControlId::DelayLevel, "delay level"},
    {102, ControlId::Envelope1Sustain, "envelope 1 sustain"},
    {103, ControlId::Envelope2Attack, "envelope 2 attack"},
    {104, ControlId::Envelope2Decay, "envelope 2 decay"},
    {105, ControlId::Envelope2Sustain, "envelope 2 sustain"},
    {106, ControlId::Envelope2Release, "envelope 2 release"},
    {107, ControlId::Lfo1Rate, "LFO 1 rate"},
    {108, ControlId::Lfo2Rate, "LFO 2 rate"},
    {109, ControlId::Oscillator1PulseWidthMod, "oscillator 1 pulse width modulation"},
    {110, ControlId::Oscillator2PulseWidthMod, "oscillator 2 pulse width modulation"},
    {111, ControlId::Envelope2ToCutoff, "envelope 2 to cutoff"},
    {112, ControlId::Lfo1ToAmplitude, "LFO 1 to amplitude"},
    {113, ControlId::OscillatorMix, "oscillator mix"},
    {114, ControlId::DelayTime, "delay time"},
    {115, ControlId::DelayFeedback, "delay feedback"},
};

// Every knob of the panel once, and nothing else.
constexpr bool controllersCoverTheKnobs() {
    int knobs = 0;
    for (const PanelControl& c : kPanelControls) {
        if (c.kind != ControlKind::Knob) continue;
        ++knobs;
        int found = 0;
        for (const ControllerKnob& k : kControllerKnobs) found += k.knob == c.id ? 1 : 0;
        if (found != 1) return false;
    }
    return knobs == static_cast<int>(sizeof kControllerKnobs / sizeof kControllerKnobs[0]);
}
static_assert(controllersCoverTheKnobs(), "each knob has exactly one controller");

constexpr int kMidiToSynthNotes = 12;  // MIDI 69 (A 440 Hz) is synth note 57

}  // namespace

MidiControl::MidiControl(SynthGUI& panel, NotePlayer& player, int channel)
    : panel_(panel), player_(player), channel_(channel >= 1 && channel <= 16 ? channel : kAllChannels) {
    programPosition_.fill(kUnmoved);
}

int MidiControl::synthNote(int key) { return NotePlayer::intoNoteRange(key - kMidiToSynthNotes); }

const PanelControl* MidiControl::knobOfController(int controller) {
    for (const ControllerKnob& k : kControllerKnobs)
        if (k.controller == controller) return &panelControl(k.knob);
    return nullptr;
}

bool MidiControl::accepts(const midi::MidiMessage& message) const {
    if (message.kind >= MessageKind::Clock) return true;  // real-time messages have no channel
    return channel_ == kAllChannels || message.channel + 1 == channel_;
}

void MidiControl::apply(const midi::MidiMessage& message) {
    if (!accepts(message)) return;
    switch (message.kind) {
    case MessageKind::NoteOn: keyDown(message.data1); break;
    case MessageKind::NoteOff: keyUp(message.data1); break;
    case MessageKind::ControlChange: controlChange(message.data1, message.data2); break;
    case MessageKind::ProgramChange:
        // The panel's own slots; other program numbers select nothing.
        if (message.data1 < SynthGUI::kProgramCount) panel_.selectProgram(message.data1);
        break;
    case MessageKind::Clock: player_.clockTick(); break;
    case MessageKind::Start: player_.clockStart(); break;
    case MessageKind::Continue: player_.clockContinue(); break;
    case MessageKind::Stop: player_.clockStop(); break;
    // Pitch bend, velocity and pressure have nothing to drive in this
    // engine; active sensing and reset ask nothing of it.
    default: break;
    }
}

void MidiControl::playTop(int before) {
    const int top = stack_.top();
    if (top < 0) {
        player_.releaseOutsideNote();
        return;
    }
    if (top != before || !player_.outsideNoteHeld()) player_.holdOutsideNote(synthNote(top));
}

void MidiControl::keyDown(int key) {
    stack_.press(key);
    // Even a key struck again while it sounds takes the note anew: the
    // player's retrigger rule decides whether the voices start.
    player_.holdOutsideNote(synthNote(key));
}

void MidiControl::keyUp(int key) {
    if (!stack_.contains(key)) return;
    if (sustain_) {
        stack_.markReleased(key);
        return;
    }
    const int before = stack_.top();
    stack_.remove(key);
    playTop(before);
}

void MidiControl::sustain(bool down) {
    if (down == sustain_) return;
    sustain_ = down;
    if (down || stack_.empty()) return;
    const int before = stack_.top();
    stack_.dropReleased();
    playTop(before);
}

void MidiControl::silence() {
    stack_.clear();
    player_.silence();
}

void MidiControl::controlChange(int controller, int value) {
    switch (controller) {
    case kSustainPedal: sustain(value >= 64); return;
    case kAllSoundOff:
    case kAllNotesOff: silence(); return;
    case kResetControllers: resetControllers(); return;
    default: break;
    }
    if (const PanelControl* row = knobOfController(controller)) turnKnob(*row, value);
}

void MidiControl::turnKnob(const PanelControl& row, int value) {
    GUIWidget* knob = panel_.widgetById(controlNumber(row.id));
    if (knob == nullptr) return;
    if (positionsOfProgram_ != panel_.program()) {
        // Another slot since the positions were noted: theirs are gone.
        programPosition_.fill(kUnmoved);
        positionsOfProgram_ = panel_.program();
    }
    int& noted = programPosition_[static_cast<std::size_t>(controlNumber(row.id))];
    if (noted == kUnmoved) noted = knob->value();
    // 0 .. 127 onto the knob's own positions: a bipolar knob runs -64 .. 63
    // with 64 at its centre.
    const int position = row.bipolar ? value - 64 : value;
    // A change as a user's turn makes it: the knob reports to the panel,
    // which sets the synth and shows the value; the pointer stays put.
    knob->change(position - knob->value());
    panel_.markDirty();
}

void MidiControl::resetControllers() {
    sustain(false);
    if (positionsOfProgram_ != panel_.program()) {
        programPosition_.fill(kUnmoved);
        return;
    }
    for (std::size_t id = 0; id < programPosition_.size(); ++id) {
        if (programPosition_[id] == kUnmoved) continue;
        GUIWidget* knob = panel_.widgetById(static_cast<int>(id));
        if (knob != nullptr) knob->change(programPosition_[id] - knob->value());
        programPosition_[id] = kUnmoved;
    }
    panel_.markDirty();
}

const char* midiControllerHelp() {
    return "MIDI (every channel unless one is chosen):\n"
           "  notes          key - 12 on voice 0 (key 69 is 440 Hz), voice 1 keeps its\n"
           "                 interval; the newest held key sounds; keys outside the\n"
           "                 synth's notes move by octaves into them\n"
           "  CC 1           LFO 2 to cutoff (modulation wheel)\n"
           "  CC 7           volume\n"
           "  CC 64          sustain pedal, 64..127 down\n"
           "  CC 71          resonance\n"
           "  CC 72, 73, 75  envelope 1 release, attack, decay\n"
           "  CC 74          cutoff\n"
           "  CC 91          delay level\n"
           "  CC 102         envelope 1 sustain\n"
           "  CC 103..106    envelope 2 attack, decay, sustain, release\n"
           "  CC 107, 108    LFO 1 rate, LFO 2 rate\n"
           "  CC 109, 110    oscillator 1, 2 pulse width modulation\n"
           "  CC 111         envelope 2 to cutoff\n"
           "  CC 112         LFO 1 to amplitude\n"
           "  CC 113         oscillator mix\n"
           "  CC 114, 115    delay time, delay feedback\n"
           "  CC 120, 123    all sound off, all notes off: every note released, hold off\n"
           "  CC 121         reset: pedal up, knobs that controllers moved back to the\n"
           "                 current program's positions\n"
           "  program 0..15  selects that slot; 16..127 are ignored\n"
           "  clock          the arpeggiator steps every 6th clock; Start restarts it;\n"
           "                 Stop, or 500 ms without clock, returns to the step time\n"
           "A controller value 0..127 is the knob's position (a bipolar knob: 64 is\n"
           "its centre). Ignored: velocity, pitch bend, pressure, other controllers.\n";
}
