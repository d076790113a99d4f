// The synthesizer's control panel: 45 knobs, buttons, LEDs and the LCD over
// the panel artwork, the Synth it owns, the coupling of controls and synth
// values in both directions, and the sixteen program slots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/PanelControls.h"
#include "engine/Synth.h"
#include "fixed/Sample.h"
#include "gui/GUI.h"
#include "panel/SynthLock.h"
#include "programs/NotePlayerSettings.h"
#include "programs/ProgramSlots.h"

using fixed::Sample;
using gui::GUI;
using gui::GUIWidget;
using gui::PaletteEntry;

class SynthGUI : public GUI {
public:
    static constexpr int kProgramCount = kProgramSlots;
    static constexpr int kControlPeriod = 64;    // samples per modulation step
    static constexpr int kDelayCapacity = kDelayLineCapacity;  // samples
    static constexpr int kFileNameSize = 256;    // buffer programFileName writes into
    static constexpr int kLcdId = controlNumber(ControlId::ProgramLcd);
    static constexpr std::uint32_t kLcdMessageMs = 2000;  // how long "Err" stays on the LCD

    // notePlayer: the shell's note-player values, which programs load and
    // save; with null the panel keeps a set of its own. programDirectory:
    // where the slot files live; null or empty is the working directory.
    // The panel ends its construction with program 0 selected.
    SynthGUI(int width, int height, NotePlayerSettings* notePlayer = nullptr, const char* programDirectory = nullptr);
    // Deletes the Synth; the GUI destructor then deletes the widgets.
    ~SynthGUI() override;

    // Background colours into 0..127, LCD colours into 128..131, sprite
    // colours into 238..255; only r, g and b, everything else as it was.
    void fillPalette(PaletteEntry* entries) override;
    // A knob turned: its value to the synth and onto the LCD. A button
    // clicked: its action.
    void widgetChanged(GUIWidget* widget) override;

    engine::Synth* synth() const { return synth_.get(); }
    int program() const { return program_; }
    int programCount() const { return kProgramCount; }
    NotePlayerSettings* notePlayer() const { return notePlayer_; }
    const std::string& programDirectory() const { return programDirectory_; }

    // From now on every call the panel makes into the synth runs between
    // lock() and unlock(), never nested. Both null (the default) or both
    // set; one without the other is taken as none. The panel's construction
    // calls the synth before there is a hook, so it must happen before the
    // audio starts. Do not call the panel while holding the lock yourself.
    void setSynthLock(SynthLockFunction lock, SynthLockFunction unlock);

    // Knob to synth, by what the knob's row drives; a widget that is no knob
    // of the panel does nothing.
    void applyControl(GUIWidget* knob);
    // Button action, by what the button's row drives.
    void buttonPressed(GUIWidget* button);
    // Every knob and LED from the synth's current values, then markDirty.
    void refreshFromSynth();
    // The control value of a knob's integer position: -1 .. 1 unipolar,
    // -1 .. 0.984375 bipolar. The knob's range plays no part.
    Sample normalizedValue(const GUIWidget* knob) const;

    // Which LED of the group (controls/PanelControls.h) is lit: the first
    // lit one, or 0 when none is.
    int ledGroupIndex(LedGroup group) const;
    // Lights LED k of the group and darkens the others.
    void showLedGroupIndex(LedGroup group, int k);

    // Makes slot n current and loads its file, or the synth defaults when it
    // has none; a slot outside 0..15 changes nothing. Either way the LCD
    // shows the current slot and the controls are refreshed. A slot whose
    // file is there but is refused (damaged or unreadable) also gets the
    // defaults, and the LCD shows "Err" over its number; a slot without a
    // file is a normal state and shows just the number.
    void selectProgram(int n);
    // Writes the current slot's file; 0, or 1 when it could not be written,
    // and then the LCD shows "Err" over what it showed.
    int saveCurrentProgram();

    // The shell's millisecond clock, given once an input pass: a message on
    // the LCD gives way to what it covers kLcdMessageMs after the first tick
    // that found it there (the next change of the LCD ends it sooner). A
    // panel that is never ticked, as in the offline renderer outside the
    // MIDI files it plays, keeps the message until that change.
    void tick(std::uint32_t nowMs);
    // Whether the LCD shows a message ("Err") rather than its number.
    bool lcdShowsMessage() const;
    // Puts value on the LCD the way the panel shows a knob's value or the
    // slot number, for the note player's settings. Like any change of the
    // LCD it ends a message at once.
    void showNumber(int value);

    // "PRG%02d.QRB" with n into buffer, which holds kFileNameSize bytes.
    static void programFileName(char* buffer, int n);

    // The widget kind a control id has on this panel, or -1 when no control
    // has that id; read from the control table, no panel needed.
    static int controlKind(int id);

private:
    GUIWidget* control(ControlId id) const { return widgetById(controlNumber(id)); }
    GUIWidget* lcd() const { return widgetById(kLcdId); }
    void showOnLcd(int value);
    void showErrorOnLcd();
    std::string programPath(int n) const;

    int program_;                     // current slot, 0..15
    std::unique_ptr<engine::Synth> synth_;    // owned; deleted before the widgets
    NotePlayerSettings ownNotePlayer_;  // used when the shell hands none over
    NotePlayerSettings* notePlayer_;    // the values programs carry; not owned unless ownNotePlayer_
    std::string programDirectory_;      // empty: the working directory
    SynthLock synthLock_;               // around every call into synth_
    bool messageTimed_ = false;       // a tick has found the LCD's message ...
    std::uint32_t messageSince_ = 0;  // ... at this time, ms
};
