#include "panel/SynthGUI.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/ParameterMapping.h"
#include "gui/GUIWidgetLCD.h"
#include "gui/art/Artwork.h"
#include "programs/ProgramSlots.h"

namespace panel {

using controls::ControlKind;
using controls::controlNumber;
using controls::findPanelControl;
using controls::kLcdDigits;
using controls::kPanelControls;
using controls::LedGroup;
using controls::ledGroupLeds;
using controls::LedGroupLeds;
using controls::ledGroupOf;
using controls::PanelControl;
using controls::ProgramAction;
using fixed::kOne;
using fixed::kZero;
using fixed::Q20;
using fixed::ratioInFloat;
using gui::art::backgroundPalette;
using gui::art::kBackgroundColours;
using gui::art::kLcdColours;
using gui::art::kLcdPaletteBase;
using gui::art::kWidgetColours;
using gui::art::kWidgetPaletteBase;
using gui::art::lcdPalette;
using gui::art::panelBackground;
using gui::art::widgetPalette;
using gui::GUIWidgetLCD;
using gui::KindButton;
using gui::KindLcd;
using gui::KindLed;
using gui::KindTurn;
using programs::NotePlayerSettings;
using programs::programSlotFileName;

namespace {

// The table's kinds are the toolkit's widget kinds, so a row's kind is the
// kind createWidget takes.
// The panel's delay-time knob spans the instrument's whole line.
static_assert(controls::kDelayLineCapacity == core::Instrument::kDelayCapacity);
static_assert(static_cast<int>(ControlKind::Button) == KindButton && static_cast<int>(ControlKind::Led) == KindLed &&
              static_cast<int>(ControlKind::Knob) == KindTurn && static_cast<int>(ControlKind::Lcd) == KindLcd);

}  // namespace

SynthGUI::SynthGUI(int width, int height, NotePlayerSettings* notePlayer, const char* programDirectory)
    : GUI(width, height) {
    for (const PanelControl& c : kPanelControls) {
        createWidget(c.x, c.y, static_cast<int>(c.kind), controlNumber(c.id), c.initialValue);
        GUIWidget* w = control(c.id);
        if (c.kind == ControlKind::Lcd) {
            // Hidden until the first program is selected.
            auto* display = static_cast<GUIWidgetLCD*>(w);
            display->setNumberVisible(0);
            display->setDigits(kLcdDigits);
        }
        if (c.bipolar) w->setBipolar(1);
        if (c.unitRange) w->setRange(kZero, kOne);
    }
    setBackground(panelBackground);
    instrument_ = std::make_unique<core::Instrument>(notePlayer, programDirectory);
    instrument_->setView(this);
    selectProgram(0);
    refreshFromSynth();
    markDirty();
}

SynthGUI::~SynthGUI() {
    // The instrument and its synth go first; ~GUI then deletes the widgets.
    instrument_.reset();
}

void SynthGUI::setSynthLock(core::SynthLockFunction lock, core::SynthLockFunction unlock) {
    instrument_->setSynthLock(lock, unlock);
}

void SynthGUI::fillPalette(PaletteEntry* entries) {
    const auto copy = [entries](const std::uint8_t* colours, int first, int count) {
        for (int i = 0; i < count; ++i) {
            entries[first + i].r = colours[3 * i];
            entries[first + i].g = colours[3 * i + 1];
            entries[first + i].b = colours[3 * i + 2];
        }
    };
    copy(widgetPalette, kWidgetPaletteBase, kWidgetColours);
    copy(lcdPalette, kLcdPaletteBase, kLcdColours);
    copy(backgroundPalette, 0, kBackgroundColours);
}

void SynthGUI::widgetChanged(GUIWidget* widget) {
    if (widget->kind() == KindTurn) applyControl(widget);  // the LCD shows it when the instrument has it
    else if (widget->kind() == KindButton) buttonPressed(widget);
}

Sample SynthGUI::normalizedValue(const GUIWidget* knob) const {
    return core::knobControlValue(knob->value(), knob->isBipolar() != 0);
}

void SynthGUI::applyControl(GUIWidget* knob) {
    // Only knob rows set knob parameters; anything else does nothing.
    const PanelControl* row = findPanelControl(knob->id());
    if (row == nullptr || row->kind != ControlKind::Knob) return;
    instrument_->set(row->parameter()->id, knob->value());
}

int SynthGUI::ledGroupIndex(LedGroup group) const {
    const LedGroupLeds& g = ledGroupLeds(group);
    for (int k = 0; k < g.count; ++k)
        if (control(g.leds[static_cast<std::size_t>(k)])->value() != 0) return k;
    return 0;
}

void SynthGUI::showLedGroupIndex(LedGroup group, int k) {
    const LedGroupLeds& g = ledGroupLeds(group);
    for (int i = 0; i < g.count; ++i) control(g.leds[static_cast<std::size_t>(i)])->setValue(k == i ? 1 : 0);
}

void SynthGUI::buttonPressed(GUIWidget* button) {
    const PanelControl* row = findPanelControl(button->id());
    if (row == nullptr || row->kind != ControlKind::Button) return;
    if (row->parameter() != nullptr) {
        // The LEDs are the record of the discrete settings: a step reads the
        // lit LED, not the synth, and the instrument then sets both.
        const params::Parameter& p = *row->parameter();
        const LedGroupLeds& g = *ledGroupOf(p.id);
        int next = 0;
        if (p.mapping == params::Mapping::Slope) {
            // The 12 dB LED lit: the second filter is out, so switch it in.
            // Only that LED decides; with neither lit the filter stays out.
            next = control(g.leds[0])->value() != 0 ? 1 : 0;
        } else {
            const int k = ledGroupIndex(g.group) + 1;
            next = k > 2 ? 0 : k;
        }
        instrument_->set(p.id, next);
        return;
    }
    switch (row->action) {
    case ProgramAction::PreviousProgram: selectProgram(program() - 1); break;  // it shows the slot (or "Err") itself
    case ProgramAction::NextProgram: selectProgram(program() + 1); break;
    case ProgramAction::SaveProgram:
        showOnLcd(program());
        saveCurrentProgram();  // a failure shows "Err" over the number
        break;
    case ProgramAction::None: break;
    }
}

void SynthGUI::showChoice(const params::Parameter& p, int index) {
    const LedGroupLeds* g = ledGroupOf(p.id);
    if (g == nullptr) return;
    if (p.mapping == params::Mapping::Slope) {
        // The 12 dB LED lit for a switch at 0, the 24 dB LED showing the
        // switch as the synth holds it (any number but 0 runs the second
        // filter, and a damaged state can hold any).
        control(g->leds[0])->setValue(index == 0 ? 1 : 0);
        control(g->leds[1])->setValue(index);
        return;
    }
    // A setting the panel cannot choose (a waveform no button gives)
    // lights none.
    showLedGroupIndex(g->group, index);
}

void SynthGUI::refreshFromSynth() {
    const core::Instrument& in = *instrument_;
    for (const params::Parameter& p : params::kParameters) {
        if (params::isKnob(p)) control(p)->setFromSample(in.value(p.id));
        else showChoice(p, in.get(p.id));
    }
    markDirty();
}

void SynthGUI::parameterChanged(params::ParamId id) {
    const params::Parameter& p = params::parameter(id);
    if (params::isKnob(p)) {
        GUIWidget* knob = control(p);
        knob->setValue(instrument_->get(id));
        // Every path that turns a knob on the panel holds it while it
        // reports; a change from elsewhere shows the knob it moved.
        const GUIWidget* shown = grabbed() ? grabbed() : knob;
        showOnLcd(shown->value());
    } else {
        showChoice(p, instrument_->get(id));
    }
    markDirty();
}

void SynthGUI::stateReplaced() { refreshFromSynth(); }

void SynthGUI::programSelected(int slot, core::SlotLoad result) {
    showOnLcd(slot);
    if (result == core::SlotLoad::Refused) showErrorOnLcd();
    refreshFromSynth();
    markDirty();
}

void SynthGUI::selectProgram(int n) { instrument_->selectProgram(n); }

int SynthGUI::saveCurrentProgram() {
    const int result = instrument_->saveCurrentProgram();
    if (result != 0) showErrorOnLcd();
    return result;
}

void SynthGUI::tick(std::uint32_t nowMs) {
    if (!lcdShowsMessage()) {
        messageTimed_ = false;
        return;
    }
    if (!messageTimed_) {
        messageTimed_ = true;
        messageSince_ = nowMs;
    } else if (nowMs - messageSince_ >= kLcdMessageMs) {
        // The value and the display's settings are what they were when the
        // message came (any change of them would have ended it), so showing
        // the value again shows what the message covered.
        lcd()->setValue(lcd()->value());
        messageTimed_ = false;
    }
}

bool SynthGUI::lcdShowsMessage() const { return static_cast<const GUIWidgetLCD*>(lcd())->isShowingText(); }

void SynthGUI::showNumber(int value) { showOnLcd(value); }

void SynthGUI::programFileName(char* buffer, int n) { programSlotFileName(buffer, kFileNameSize, n); }

int SynthGUI::controlKind(int id) {
    const PanelControl* c = findPanelControl(id);
    return c != nullptr ? static_cast<int>(c->kind) : -1;
}

void SynthGUI::showOnLcd(int value) {
    auto* display = static_cast<GUIWidgetLCD*>(lcd());
    display->setNumberVisible(1);
    display->setValue(value);
}

void SynthGUI::showErrorOnLcd() {
    static_cast<GUIWidgetLCD*>(lcd())->showText("Err");
    messageTimed_ = false;  // a new message: its time starts at the next tick
}

}  // namespace panel
