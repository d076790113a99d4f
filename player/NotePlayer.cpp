#include "player/NotePlayer.h"

namespace player {

using programs::kArpModeFirst;
using programs::kArpModeLast;
using programs::kArpRangeFirst;
using programs::kArpRangeLast;
using programs::kVoiceNoteLast;
using programs::kVoiceOctaveLast;
using programs::NotePlayerSettings;

namespace {

constexpr int kTopOctave = kVoiceOctaveLast;  // 7
constexpr int kTopNote = kVoiceNoteLast;      // 11, the last note of an octave
constexpr int kNotesPerOctave = 12;

}  // namespace

NotePlayer::NotePlayer(player::PanelSurface* panel, player::Voices& voices, NotePlayerSettings& settings,
                       InputPlatform& platform)
    : panel_(panel), voices_(voices), settings_(settings), platform_(platform) {}

void NotePlayer::setStartValues() {
    pad_.centre();
    setVoicesToStart(settings_);
    arpOffset_ = {0, 0};
    for (int& b : buttonState_) b = 0;
}

void NotePlayer::setVoicesToStart(NotePlayerSettings& settings) {
    for (int v = 0; v < kVoices; ++v) {
        settings.voiceOctave[v] = kStartOctave;
        settings.voiceNote[v] = kStartNote;
    }
}

void NotePlayer::startTimers(std::uint32_t now) {
    lastRepeatTime_ = now;
    lastStepTime_ = now;
}

int NotePlayer::noteNumber(int voice) const {
    if (outsideNote_ < 0)
        return kNotesPerOctave * (settings_.voiceOctave[voice] + arpOffset_[voice]) + settings_.voiceNote[voice];
    int note = outsideNote_;
    if (voice != 0) {
        // The settings' interval, so a detuned or octave patch keeps its shape.
        const int interval = kNotesPerOctave * (settings_.voiceOctave[1] - settings_.voiceOctave[0]) +
                             settings_.voiceNote[1] - settings_.voiceNote[0];
        note = intoNoteRange(note + interval);
    }
    return note + kNotesPerOctave * arpOffset_[voice];
}

int NotePlayer::intoNoteRange(int note) {
    while (note < kLowestNote) note += kNotesPerOctave;
    while (note > kHighestNote) note -= kNotesPerOctave;
    return note;
}

void NotePlayer::holdOutsideNote(int note, bool strikeAgain) {
    outsideNote_ = intoNoteRange(note);
    outsideHeld_ = true;
    if (strikeAgain) startedNote_.fill(-1);
    startVoices();
}

void NotePlayer::releaseOutsideNote() {
    outsideHeld_ = false;
    if (holdOn_) return;
    outsideNote_ = -1;
    arpOffset_[0] = arpOffset_[1] = 0;
    // Not before it has sounded: its end may come before the audio has
    // rendered its start.
    if (!held(ConsoleButton::B)) voices_.releaseStruckVoices();
}

void NotePlayer::silence() {
    outsideHeld_ = false;
    outsideNote_ = -1;
    holdOn_ = 0;
    arpOffset_[0] = arpOffset_[1] = 0;
    releaseVoices();
}

void NotePlayer::setHold(bool on) {
    if ((holdOn_ != 0) == on) return;
    if (on) {
        holdOn_ = 1;
        arpOffset_[0] = arpOffset_[1] = 0;
        return;
    }
    holdOn_ = 0;
    if (!outsideHeld_) outsideNote_ = -1;
    releaseVoices();
}

void NotePlayer::clockTick() {
    if (!clockDriven_) {
        clockDriven_ = true;
        clockPhase_ = 0;
    }
    lastClockTime_ = now();
    if (++clockPhase_ < kClocksPerStep) return;
    clockPhase_ = 0;
    if (player::arpModeOf(settings_.arpMode) != player::ArpMode::Off) stepArpeggiator();
}

void NotePlayer::clockStart() {
    // The first Clock after Start is the downbeat: the step after it comes
    // kClocksPerStep clocks later.
    clockDriven_ = true;
    clockPhase_ = -1;
    lastClockTime_ = now();
    arpOffset_[0] = arpOffset_[1] = 0;
}

void NotePlayer::clockContinue() {
    clockDriven_ = true;
    lastClockTime_ = now();
}

void NotePlayer::clockStop() {
    clockDriven_ = false;
    lastStepTime_ = now();
}

int NotePlayer::pass() {
    const std::uint32_t start = now();
    repeatElapsed_ = start - lastRepeatTime_;
    stepElapsed_ = start - lastStepTime_;
    if (clockDriven_ && start - lastClockTime_ > kClockTimeoutMs) {
        // The clock stopped arriving: the step time takes over from here.
        clockDriven_ = false;
        lastStepTime_ = start;
        stepElapsed_ = 0;
    }

    platform_.sampleButtons(buttonState_);
    platform_.sleepOneMillisecond();

    InputEvent event;
    while (platform_.nextEvent(&event)) handleEvent(event);

    // Both down: quit before anything else acts. Their releases never run,
    // as neither has been let go.
    if (held(ConsoleButton::Start) && held(ConsoleButton::Select)) return -1;

    int pointerX = 0, pointerY = 0;
    platform_.pointerPosition(&pointerX, &pointerY);
    // A mouse or touchscreen may have moved the pointer: the pad goes on
    // from where it left it.
    pad_.follow(pointerX, pointerY);

    play();
    if (repeatElapsed_ >= static_cast<std::uint32_t>(repeatMs_)) repeatActions();
    if (!held(ConsoleButton::B)) movePointer();
    if (holdOn_) startVoices();
    if (player::arpModeOf(settings_.arpMode) != player::ArpMode::Off && !clockDriven_ &&
        stepElapsed_ >= static_cast<std::uint32_t>(settings_.arpStepMs))
        stepArpeggiator();
    // The panel's only clock: it times the LCD's messages by it.
    if (panel_ != nullptr) panel_->tick(now());
    return 0;
}

void NotePlayer::handleEvent(const InputEvent& event) {
    if (panel_ == nullptr && event.type != InputEvent::Type::ButtonRelease) return;
    switch (event.type) {
    case InputEvent::Type::PointerMotion: panel_->pointerMove(event.x, event.y); break;
    case InputEvent::Type::PointerPress:
        if (event.button == 1) panel_->pointerDown();
        break;
    case InputEvent::Type::PointerRelease:
        if (event.button == 1) panel_->pointerUp();
        break;
    case InputEvent::Type::ButtonRelease: handleRelease(event.button); break;
    case InputEvent::Type::Other: break;
    }
}

void NotePlayer::handleRelease(int button) {
    switch (static_cast<ConsoleButton>(button)) {
    case ConsoleButton::Start: setVoicesToStart(settings_); break;
    case ConsoleButton::Select:
        repeatStep_ = repeatStep_ >= kRepeatStepLast ? 1 : repeatStep_ + 1;
        repeatMs_ = kRepeatStepMs * repeatStep_;
        show(repeatStep_);
        break;
    case ConsoleButton::A:
        if (panel_ != nullptr && panel_->clickableAtPointer() == 1) {
            // A click: a button reports its press, a knob reports itself.
            panel_->pointerDown();
            panel_->pointerUp();
        } else {
            settings_.arpRange = settings_.arpRange >= kArpRangeLast ? kArpRangeFirst : settings_.arpRange + 1;
            show(settings_.arpRange);
        }
        break;
    case ConsoleButton::B:
        if (!holdOn_) arpOffset_[0] = arpOffset_[1] = 0;
        break;
    case ConsoleButton::X:
        settings_.arpMode = settings_.arpMode >= kArpModeLast ? kArpModeFirst : settings_.arpMode + 1;
        arpOffset_[0] = arpOffset_[1] = 0;
        show(settings_.arpMode);
        break;
    case ConsoleButton::Y:
        ++editVoice_;
        if (editVoice_ > 1) {
            editVoice_ = -1;
            show(-1);
        } else {
            show(editVoice_ + 1);
        }
        break;
    case ConsoleButton::VolumeDown:
        if (holdOn_) {
            holdOn_ = 0;
            if (!outsideHeld_) outsideNote_ = -1;
            releaseVoices();
        } else {
            holdOn_ = 1;
            arpOffset_[0] = arpOffset_[1] = 0;
        }
        break;
    default: break;
    }
}

void NotePlayer::play() {
    if (holdOn_) return;
    // An outside note held counts as B held, so that the release below
    // never cuts it.
    if (held(ConsoleButton::B) || outsideHeld_)
        startVoices();
    else
        releaseVoices();
}

void NotePlayer::startVoices() {
    // A voice is started when its gate is closed (released, or never
    // started) or when its note number changes; a held note otherwise runs
    // on through attack, decay and sustain.
    voices_.startVoices({noteNumber(0), noteNumber(1)}, startedNote_);
}

void NotePlayer::releaseVoices() { voices_.releaseVoices(); }

void NotePlayer::repeatActions() {
    if (held(ConsoleButton::VolumeUp)) {
        settings_.arpStepMs += 2;
        if (settings_.arpStepMs >= 1000) settings_.arpStepMs = 0;
        lastRepeatTime_ = now();
        show(settings_.arpStepMs);
    }
    if (held(ConsoleButton::L)) {
        if (panel_ != nullptr) panel_->nudgeAtPointer(-1);
        lastRepeatTime_ = now();
    } else if (held(ConsoleButton::R)) {
        if (panel_ != nullptr) panel_->nudgeAtPointer(+1);
        lastRepeatTime_ = now();
    }
    if (held(ConsoleButton::B)) editVoices();
}

void NotePlayer::editVoices() {
    const int first = editVoice_ < 0 ? 0 : editVoice_;
    const int last = editVoice_ < 0 ? kVoices - 1 : editVoice_;
    const bool both = editVoice_ < 0;
    std::int32_t* octave = settings_.voiceOctave;
    std::int32_t* note = settings_.voiceNote;

    if (held(ConsoleButton::Left)) {
        for (int v = first; v <= last; ++v) {
            if (--note[v] < 0) {
                note[v] = kTopNote;
                if (--octave[v] < 0) octave[v] = note[v] = 0;
            }
        }
        show(note[first] + 1);
    } else if (held(ConsoleButton::Right)) {
        for (int v = first; v <= last; ++v) {
            if (++note[v] > kTopNote) {
                note[v] = 0;
                if (++octave[v] > kTopOctave) {
                    octave[v] = kTopOctave;
                    note[v] = kTopNote;
                }
            }
        }
        show(note[first] + 1);
    } else if (held(ConsoleButton::Up) || held(ConsoleButton::Down)) {
        const int step = held(ConsoleButton::Up) ? 1 : -1;
        for (int v = first; v <= last; ++v) {
            octave[v] += step;
            if (octave[v] > kTopOctave) octave[v] = kTopOctave;
            if (octave[v] < 0) octave[v] = 0;
        }
        // One voice shows its octave; both show voice 0's octave counted from 1.
        show(both ? octave[0] + 1 : octave[first]);
    } else {
        return;  // diagonals do not edit
    }
    lastRepeatTime_ = now();
}

void NotePlayer::movePointer() {
    // A diagonal button holds a direction of each axis.
    player::PointerPad::Directions pad;
    pad.up = held(ConsoleButton::Up) || held(ConsoleButton::UpLeft) || held(ConsoleButton::UpRight);
    pad.down = held(ConsoleButton::Down) || held(ConsoleButton::DownLeft) || held(ConsoleButton::DownRight);
    pad.left = held(ConsoleButton::Left) || held(ConsoleButton::UpLeft) || held(ConsoleButton::DownLeft);
    pad.right = held(ConsoleButton::Right) || held(ConsoleButton::UpRight) || held(ConsoleButton::DownRight);
    // Only the pad's own moves are warped. The warp's motion event reaches
    // the panel in the next pass, so a grabbed knob follows the pad.
    if (const auto warp = pad_.move(pad)) platform_.warpPointer(warp->x, warp->y);
}

void NotePlayer::stepArpeggiator() {
    const player::Arpeggiator arpeggiator(player::arpModeOf(settings_.arpMode), settings_.arpRange);
    const player::Arpeggiator::Step step = arpeggiator.next(arpOffset_, platform_);
    if (step.notes) {
        settings_.voiceNote[0] = (*step.notes)[0];
        settings_.voiceNote[1] = (*step.notes)[1];
    }
    if (step.stepMs) settings_.arpStepMs = *step.stepMs;
    arpOffset_ = step.offset;
    // An offset that would carry its voice off the note range starts over.
    for (int v = 0; v < kVoices; ++v) {
        if (outsideNote_ >= 0) {
            const int note = noteNumber(v);
            if (note > kHighestNote || note < kLowestNote) arpOffset_[v] = 0;
            continue;
        }
        const int sum = settings_.voiceOctave[v] + arpOffset_[v];
        if (sum > kTopOctave || sum < 0) arpOffset_[v] = 0;
    }
    lastStepTime_ = now();
    // The next pass with B held starts the notes again with the new offsets;
    // with hold on they change pitch without a release.
    if (!holdOn_) releaseVoices();
}

void NotePlayer::show(int value) {
    if (panel_ != nullptr) panel_->showNumber(value);
}

}  // namespace player
