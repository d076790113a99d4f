// The synthesizer's control panel: 45 knobs, buttons, LEDs and the LCD over
// the panel artwork, as a view of the instrument core it creates and owns.
// A knob turned or a button pressed sets the core's parameter; whatever sets
// one (the panel, MIDI, a program) moves the control on screen, because the
// core tells its view.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/PanelControls.h"
#include "core/Instrument.h"
#include "core/SynthLock.h"
#include "engine/Synth.h"
#include "fixed/Sample.h"
#include "gui/GUI.h"
#include "player/PanelSurface.h"
#include "programs/NotePlayerSettings.h"
#include "programs/ProgramSlots.h"

namespace panel {

using controls::ControlId;
using controls::controlNumber;
using controls::LedGroup;
using fixed::Sample;
using gui::GUI;
using gui::GUIWidget;
using gui::PaletteEntry;
using programs::NotePlayerSettings;

class SynthGUI : public GUI, public player::PanelSurface, private core::InstrumentView {
public:
    static constexpr int kProgramCount = core::Instrument::kProgramCount;
    static constexpr int kControlPeriod = core::Instrument::kControlPeriod;  // samples per modulation step
    static constexpr int kDelayCapacity = core::Instrument::kDelayCapacity;  // samples
    static constexpr int kFileNameSize = 256;    // buffer programFileName writes into
    static constexpr int kLcdId = controlNumber(ControlId::ProgramLcd);
    static constexpr std::uint32_t kLcdMessageMs = 2000;  // how long "Err" stays on the LCD

    // notePlayer: the shell's note-player values, which programs load and
    // save; with null the panel keeps a set of its own. programDirectory:
    // where the slot files live; null or empty is the working directory.
    // The panel creates its widgets, then the instrument (and with it the
    // Synth), and ends its construction with program 0 selected.
    SynthGUI(int width, int height, NotePlayerSettings* notePlayer = nullptr, const char* programDirectory = nullptr);
    // Deletes the instrument and its Synth; the GUI destructor then deletes
    // the widgets.
    ~SynthGUI() override;

    // Background colours into 0..127, LCD colours into 128..131, sprite
    // colours into 238..255; only r, g and b, everything else as it was.
    void fillPalette(PaletteEntry* entries) override;
    // A knob turned: its value to the synth and onto the LCD. A button
    // clicked: its action.
    void widgetChanged(GUIWidget* widget) override;

    // The instrument the panel shows, and its engine: the audio callback
    // renders synth(), the note player and MIDI play the instrument.
    core::Instrument& instrument() const { return *instrument_; }
    engine::Synth* synth() const { return &instrument_->synth(); }
    int program() const { return instrument_->program(); }
    int programCount() const { return kProgramCount; }
    NotePlayerSettings* notePlayer() const { return &instrument_->notePlayer(); }
    const std::string& programDirectory() const { return instrument_->programDirectory(); }

    // The instrument's lock (core::Instrument::setSynthLock). The panel's
    // construction calls the synth before there is a hook, so it must
    // happen before the audio starts. Do not call the panel while holding
    // the lock yourself.
    void setSynthLock(core::SynthLockFunction lock, core::SynthLockFunction unlock);

    // The panel toolkit's pointer operations, as the note player reaches them.
    int pointerMove(int x, int y) override { return GUI::pointerMove(x, y); }
    int pointerDown() override { return GUI::pointerDown(); }
    int pointerUp() override { return GUI::pointerUp(); }
    int nudgeAtPointer(int delta) override { return GUI::nudgeAtPointer(delta); }
    int clickableAtPointer() override { return GUI::clickableAtPointer(); }

    // Knob to synth: its position to the parameter its row sets; a widget
    // that is no knob of the panel does nothing.
    void applyControl(GUIWidget* knob);
    // Button action: a step of the row's choice, or the program action.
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
    void tick(std::uint32_t nowMs) override;
    // Whether the LCD shows a message ("Err") rather than its number.
    bool lcdShowsMessage() const;
    // Puts value on the LCD the way the panel shows a knob's value or the
    // slot number, for the note player's settings. Like any change of the
    // LCD it ends a message at once.
    void showNumber(int value) override;

    // "PRG%02d.QRB" with n into buffer, which holds kFileNameSize bytes.
    static void programFileName(char* buffer, int n);

    // The widget kind a control id has on this panel, or -1 when no control
    // has that id; read from the control table, no panel needed.
    static int controlKind(int id);

private:
    // core::InstrumentView: the controls follow the instrument.
    void parameterChanged(params::ParamId id) override;
    void stateReplaced() override;
    void programSelected(int slot, core::SlotLoad result) override;

    GUIWidget* control(ControlId id) const { return widgetById(controlNumber(id)); }
    GUIWidget* control(const params::Parameter& p) const { return widgetById(p.control); }
    GUIWidget* lcd() const { return widgetById(kLcdId); }
    void showChoice(const params::Parameter& p, int index);
    void showOnLcd(int value);
    void showErrorOnLcd();

    std::unique_ptr<core::Instrument> instrument_;  // owned; deleted before the widgets
    bool messageTimed_ = false;       // a tick has found the LCD's message ...
    std::uint32_t messageSince_ = 0;  // ... at this time, ms
};

}  // namespace panel
