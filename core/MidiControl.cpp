#include "core/MidiControl.h"

#include <cstddef>
#include <string>

using player::NotePlayer;

namespace core {

namespace {

using midi::MessageKind;

constexpr int kMidiToSynthNotes = 12;  // MIDI 69 (A 440 Hz) is synth note 57

}  // namespace

MidiControl::MidiControl(Instrument& instrument, NotePlayer& player, int channel)
    : instrument_(instrument), player_(player), channel_(channel >= 1 && channel <= 16 ? channel : kAllChannels) {
    programPosition_.fill(kUnmoved);
    bendCents_.fill(defaultBendCents_);
    rpnHigh_.fill(127);
    rpnLow_.fill(127);
}

void MidiControl::setBendRange(int semitones) {
    defaultBendCents_ = 100 * (semitones < 0 ? 0 : (semitones > kMaxBendRange ? kMaxBendRange : semitones));
    bendCents_.fill(defaultBendCents_);
}

int MidiControl::bendOffset(int value, int rangeCents) {
    // d / 8192 of the range, in 1/128 semitones: d x cents x 128 / (8192 x 100).
    const std::int64_t numerator = std::int64_t{value - kBendCentre} * rangeCents * 128;
    constexpr std::int64_t kDenominator = std::int64_t{kBendCentre} * 100;
    const std::int64_t half = kDenominator / 2;
    return static_cast<int>((numerator >= 0 ? numerator + half : numerator - half) / kDenominator);
}

void MidiControl::bend(int channel, int value) {
    instrument_.setPitchBend(bendOffset(value, bendRangeCents(channel)));
}

void MidiControl::registeredParameter(int channel, int controller, int value) {
    const auto c = static_cast<std::size_t>(channel & 15);
    switch (controller) {
    case kRpnHigh: rpnHigh_[c] = value; break;
    case kRpnLow: rpnLow_[c] = value; break;
    case kDataEntry:
        // Only the bend range is ours; its semitones, the cents kept.
        if (rpnHigh_[c] == 0 && rpnLow_[c] == 0) {
            const int semitones = value > kMaxBendRange ? kMaxBendRange : value;
            bendCents_[c] = semitones * 100 + bendCents_[c] % 100;
            if (bendCents_[c] > kMaxBendRange * 100) bendCents_[c] = kMaxBendRange * 100;
        }
        break;
    case kDataEntryFine:
        if (rpnHigh_[c] == 0 && rpnLow_[c] == 0) {
            const int cents = value > 99 ? 99 : value;
            bendCents_[c] = bendCents_[c] / 100 * 100 + cents;
            if (bendCents_[c] > kMaxBendRange * 100) bendCents_[c] = kMaxBendRange * 100;
        }
        break;
    default: break;
    }
}

int MidiControl::synthNote(int key) { return NotePlayer::intoNoteRange(key - kMidiToSynthNotes); }

const params::Parameter* MidiControl::knobOfController(int controller) {
    return params::parameterOfController(controller);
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
    case MessageKind::ControlChange: controlChange(message.channel, message.data1, message.data2); break;
    case MessageKind::ProgramChange:
        // The panel's own slots; other program numbers select nothing. A
        // new sound starts unbent.
        if (message.data1 < Instrument::kProgramCount) {
            instrument_.selectProgram(message.data1);
            instrument_.setPitchBend(0);
        }
        break;
    case MessageKind::PitchBend: bend(message.channel, message.data1 | message.data2 << 7); break;
    case MessageKind::Clock: player_.clockTick(); break;
    case MessageKind::Start: player_.clockStart(); break;
    case MessageKind::Continue: player_.clockContinue(); break;
    case MessageKind::Stop: player_.clockStop(); break;
    // Velocity and pressure have nothing to drive in this engine; active
    // sensing and reset ask nothing of it.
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
    // Every note-on strikes, as a new press would: a key struck again while
    // it sounds starts the voices again.
    player_.holdOutsideNote(synthNote(key), true);
}

void MidiControl::keyUp(int key) {
    // A key struck again before its note-off sounds until its last one.
    if (!stack_.release(key)) return;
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

void MidiControl::controlChange(int channel, int controller, int value) {
    switch (controller) {
    case kSustainPedal: sustain(value >= 64); return;
    case kAllSoundOff:
    case kAllNotesOff: silence(); return;
    case kResetControllers:
        resetControllers();
        // As MIDI has it: the bend to its centre and no registered
        // parameter chosen; the range stays.
        instrument_.setPitchBend(0);
        rpnHigh_[static_cast<std::size_t>(channel & 15)] = 127;
        rpnLow_[static_cast<std::size_t>(channel & 15)] = 127;
        return;
    case kDataEntry:
    case kDataEntryFine:
    case kRpnLow:
    case kRpnHigh: registeredParameter(channel, controller, value); return;
    default: break;
    }
    if (const params::Parameter* knob = knobOfController(controller)) turnKnob(*knob, value);
}

void MidiControl::turnKnob(const params::Parameter& knob, int value) {
    if (positionsOfProgram_ != instrument_.program()) {
        // Another slot since the positions were noted: theirs are gone.
        programPosition_.fill(kUnmoved);
        positionsOfProgram_ = instrument_.program();
    }
    int& noted = programPosition_[static_cast<std::size_t>(params::paramIndex(knob.id))];
    if (noted == kUnmoved) noted = instrument_.get(knob.id);
    // A turn as a user's makes it, inside the knob's positions.
    instrument_.set(knob.id, params::clampedPosition(knob, params::controllerPosition(knob, value)));
}

void MidiControl::resetControllers() {
    sustain(false);
    if (positionsOfProgram_ != instrument_.program()) {
        programPosition_.fill(kUnmoved);
        return;
    }
    for (const params::Parameter& p : params::kParameters) {
        int& noted = programPosition_[static_cast<std::size_t>(params::paramIndex(p.id))];
        if (noted == kUnmoved) continue;
        // Back as a turn would put it, inside the knob's positions (a
        // bipolar knob read back from a program may show one past its top).
        instrument_.set(p.id, params::clampedPosition(p, noted));
        noted = kUnmoved;
    }
}

namespace {

// "  CC 74          cutoff": the number in a column of 15.
void addControllerLine(std::string& text, const std::string& what, std::string_view meaning) {
    std::string line = "  " + what;
    line.resize(17, ' ');
    text += line;
    text += meaning;
    text += '\n';
}

std::string controllerHelp() {
    std::string text = "MIDI (every channel unless one is chosen):\n"
                       "  notes          key - 12 on voice 0 (key 69 is 440 Hz), voice 1 keeps its\n"
                       "                 interval; the newest held key sounds; keys outside the\n"
                       "                 synth's notes move by octaves into them; a note ended\n"
                       "                 before the audio played it still sounds one control step\n"
                       "  pitch bend     both voices, the interval kept: 2 semitones each way, or\n"
                       "                 what --bend-range or a channel's RPN 0 sets (0..24);\n"
                       "                 centred by CC 121 and a program change\n";
    for (int controller = 0; controller < 128; ++controller) {
        if (controller == MidiControl::kDataEntry)
            addControllerLine(text, "CC 6, 38", "data entry of RPN 0 (bend range: semitones, cents)");
        if (controller == MidiControl::kSustainPedal) addControllerLine(text, "CC 64", "sustain pedal, 64..127 down");
        if (controller == MidiControl::kRpnLow)
            addControllerLine(text, "CC 100, 101", "registered parameter; 0, 0 chooses the bend range");
        if (const params::Parameter* p = params::parameterOfController(controller))
            addControllerLine(text, "CC " + std::to_string(controller), p->help);
    }
    text += "  CC 120, 123    all sound off, all notes off: every note released, hold off\n"
            "  CC 121         reset: pedal up, knobs that controllers moved back to the\n"
            "                 current program's positions\n"
            "  program 0..15  selects that slot; 16..127 are ignored\n"
            "  clock          the arpeggiator steps every 6th clock; Start restarts it;\n"
            "                 Stop, or 500 ms without clock, returns to the step time\n"
            "A controller value 0..127 is the knob's position (a bipolar knob: 64 is\n"
            "its centre). Ignored: velocity, pressure, other controllers.\n";
    return text;
}

}  // namespace

const char* midiControllerHelp() {
    static const std::string text = controllerHelp();
    return text.c_str();
}

}  // namespace core
