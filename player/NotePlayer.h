// One input pass of the program, again and again: it samples the console's
// buttons, hands pointer events to the panel, acts on button releases, edits
// and plays the two voices, runs the repeat actions and times the
// arpeggiator's steps (player::Arpeggiator works each one out), moves the
// on-screen pointer with the direction pad (player::PointerPad) and gives the
// panel the time. It knows nothing of SDL, the engine or the panel: the
// machine reaches it through an InputPlatform, it plays Voices, and it hands
// the pointer to a PanelSurface when there is a panel.
#pragma once

#include <cstdint>

#include "player/Arpeggiator.h"
#include "player/ConsoleButtons.h"
#include "player/InputPlatform.h"
#include "player/PanelSurface.h"
#include "player/PointerPad.h"
#include "player/Voices.h"
#include "programs/NotePlayerSettings.h"

namespace player {

using programs::NotePlayerSettings;

class NotePlayer {
public:
    static constexpr int kVoices = 2;
    static constexpr int kRepeatStepMs = 25;  // repeat interval per repeat step
    static constexpr int kRepeatStepLast = 7;
    // The pad's pointer speeds (16.16, pixels per pass) and bounds.
    static constexpr std::int32_t kCursorAcceleration = player::PointerPad::kAcceleration;
    static constexpr std::int32_t kCursorTopSpeed = player::PointerPad::kTopSpeed;
    static constexpr int kCursorRight = player::PointerPad::kRight;
    static constexpr int kCursorBottom = player::PointerPad::kBottom;
    // Where the voices start, and where START puts them back.
    static constexpr int kStartOctave = 2;
    static constexpr int kStartNote = 0;
    // The synth notes the player plays: 12 x octave + note of its settings.
    static constexpr int kLowestNote = 0;
    static constexpr int kHighestNote = 95;
    // External clock: a step every sixth clock (24 a quarter note, so a
    // sixteenth), and back to the step time when none came for this long.
    static constexpr int kClocksPerStep = 6;
    static constexpr std::uint32_t kClockTimeoutMs = 500;

    // settings: the note-player values the programs load and save, shared
    // with the instrument. panel: null where there is none to point at;
    // then pointer events go nowhere and no value is shown. Start values
    // are set by setStartValues. All of them must outlive the player.
    NotePlayer(player::PanelSurface* panel, player::Voices& voices, NotePlayerSettings& settings,
               InputPlatform& platform);

    NotePlayer(const NotePlayer&) = delete;
    NotePlayer& operator=(const NotePlayer&) = delete;

    // The input state's start values: pointer at the centre and still,
    // both voices at octave 2 note 0 (replacing what program 0 brought), no
    // arpeggio offsets, every button up.
    void setStartValues();
    // Repeat and arpeggiator timing start counting from now.
    void startTimers(std::uint32_t now);

    // Both voices of `settings` to kStartOctave, kStartNote; the
    // arpeggiator's values stay. The one place that says where the voices
    // start: at start-up (after program 0 brought its own) and on START.
    static void setVoicesToStart(NotePlayerSettings& settings);

    // One pass; 0 to go on, -1 when START and SELECT are held together.
    int pass();

    // The note number voice i plays: 12 x (octave + offset) + note; with an
    // outside note, that note (voice 0) or it plus the interval the
    // settings set between the voices (voice 1), and 12 x offset on top.
    int noteNumber(int voice) const;
    // note moved by whole octaves into kLowestNote .. kHighestNote.
    static int intoNoteRange(int note);

    // A note held from outside the console (a MIDI key), between passes:
    // while held it acts as B held, hold or not, and voice 0 plays `note`
    // (in the note range). The voices start at once by the retrigger rule.
    // With strikeAgain the voices start even on the note they are holding,
    // as a new press would start them.
    void holdOutsideNote(int note, bool strikeAgain = false);
    // The outside note let go: without hold (and without B) the voices are
    // released and the arpeggio starts over, as when B is let go; with hold
    // the note keeps sounding until hold goes off.
    void releaseOutsideNote();
    // Everything silent: no outside note, hold off, the voices released.
    void silence();
    // MIDI clock: each Clock counts towards the next arpeggiator step,
    // which from the first Clock on no longer follows the step time; Start
    // also begins the arpeggio again, Continue goes on where it was; Stop
    // (or kClockTimeoutMs without a Clock) returns to the step time.
    void clockTick();
    void clockStart();
    void clockContinue();
    void clockStop();
    bool clockDriven() const { return clockDriven_; }
    // Hold on or off from outside the console (a host's switch), as the
    // button toggles it: going off releases the voices unless a note is
    // held; going on keeps what sounds sounding. Nothing when already so.
    void setHold(bool on);
    bool outsideNoteHeld() const { return outsideHeld_; }

    // For the tests and the shell: the state the pass works on.
    const int* buttonState() const { return buttonState_; }
    int arpOffset(int voice) const { return arpOffset_[voice]; }
    int holdOn() const { return holdOn_; }
    int editVoice() const { return editVoice_; }
    int repeatStep() const { return repeatStep_; }
    int repeatMs() const { return repeatMs_; }
    std::int32_t cursorX() const { return pad_.x(); }  // 16.16 fixed point
    std::int32_t cursorY() const { return pad_.y(); }
    std::int32_t cursorSpeedX() const { return pad_.speedX(); }
    std::int32_t cursorSpeedY() const { return pad_.speedY(); }

private:
    bool held(ConsoleButton b) const { return buttonState_[buttonNumber(b)] != 0; }
    void handleEvent(const InputEvent& event);
    void handleRelease(int button);
    void play();
    void repeatActions();
    void editVoices();
    void movePointer();
    void stepArpeggiator();
    void startVoices();
    void releaseVoices();
    void show(int value);
    std::uint32_t now() { return platform_.ticks(); }

    player::PanelSurface* panel_;  // null: no panel
    player::Voices& voices_;
    NotePlayerSettings& settings_;
    InputPlatform& platform_;

    int buttonState_[kConsoleButtonCount] = {};  // sampled at the start of each pass, 0 or 1
    player::Arpeggiator::Offsets arpOffset_ = {0, 0};  // octaves the arpeggiator adds, per voice
    int holdOn_ = 0;                              // 1: the voices sound without B
    int editVoice_ = -1;                          // voice B + direction edits: -1 both, 0 or 1
    int repeatStep_ = 1;                          // 1 .. 7
    int repeatMs_ = kRepeatStepMs;                // always kRepeatStepMs x repeatStep_
    player::PointerPad pad_;                      // the direction pad's pointer
    std::uint32_t lastRepeatTime_ = 0;            // ms, last repeat action
    std::uint32_t lastStepTime_ = 0;              // ms, last arpeggiator step
    std::uint32_t repeatElapsed_ = 0;             // ms since those, from the start of the pass
    std::uint32_t stepElapsed_ = 0;
    player::Voices::Notes startedNote_ = {-1, -1};  // note number each voice was last started with
    int outsideNote_ = -1;                        // voice 0's outside note; -1 none
    bool outsideHeld_ = false;                    // the outside note is held down
    bool clockDriven_ = false;                    // MIDI clock, not the step time, steps the arpeggio
    int clockPhase_ = 0;                          // clocks since the last step; -1 just after Start
    std::uint32_t lastClockTime_ = 0;             // ms, the last Clock, Start or Continue
};

}  // namespace player
