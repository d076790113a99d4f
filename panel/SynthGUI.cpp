#include "panel/SynthGUI.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "gui/GUIWidgetLCD.h"
#include "gui/art/Artwork.h"
#include "programs/ProgramSlots.h"
#include "programs/ProgramStorage.h"
#include "programs/SynthProgram.h"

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

namespace {

// The table's kinds are the toolkit's widget kinds, so a row's kind is the
// kind createWidget takes.
static_assert(static_cast<int>(ControlKind::Button) == KindButton && static_cast<int>(ControlKind::Led) == KindLed &&
              static_cast<int>(ControlKind::Knob) == KindTurn && static_cast<int>(ControlKind::Lcd) == KindLcd);

// The highest knob position; a unipolar knob runs 0 .. 127.
constexpr int kKnobTop = 127;

// The control value of knob position n, each build in its own arithmetic.
// Float, every step rounded to single precision: n / 64 bipolar, 2n / 127 - 1
// otherwise.
template <class S> S knobControlValue(int n, bool bipolar);
template <> [[maybe_unused]] float knobControlValue<float>(int n, bool bipolar) {
    if (bipolar) return static_cast<float>(n) * 0.015625f;
    return static_cast<float>(n + n) / 127.0f - 1.0f;
}
// Q20: n * 2^20 / 64 bipolar; otherwise n * 2^21 / 127 truncated toward zero,
// minus 2^20, so positions 0 and 127 give -1.0 and 1.0 exactly. Formed in 64
// bits so that a position outside the knob's range cannot overflow; every
// position a knob can hold gives the same value as 32-bit arithmetic.
template <> [[maybe_unused]] Q20 knobControlValue<Q20>(int n, bool bipolar) {
    const std::int64_t position = n;
    if (bipolar) return Q20::fromRaw(static_cast<std::int32_t>(position * Q20::kOneRaw / 64));
    return Q20::fromRaw(static_cast<std::int32_t>(position * 2 * Q20::kOneRaw / kKnobTop - Q20::kOneRaw));
}

// A control value -1 .. 1 as a level 0 .. 1: (v + 1) / 2.
[[maybe_unused]] float unitLevel(float v) { return (v + 1.0f) * 0.5f; }
// Q20: the division truncates toward zero (not a shift, which would round
// down); in 64 bits, as a damaged file can bring any raw value.
[[maybe_unused]] Q20 unitLevel(Q20 v) {
    return Q20::fromRaw(static_cast<std::int32_t>((std::int64_t{v.raw()} + Q20::kOneRaw) / 2));
}

// The synth value that a knob with this target shows.
Sample knobSetting(const engine::Synth& s, Drives target) {
    switch (target) {
    case Drives::Envelope1Attack: return s.envelope(0)->attack();
    case Drives::Envelope1Decay: return s.envelope(0)->decay();
    case Drives::Envelope1Sustain: return s.envelope(0)->sustain();
    case Drives::Envelope1Release: return s.envelope(0)->release();
    case Drives::Envelope2Attack: return s.envelope(1)->attack();
    case Drives::Envelope2Decay: return s.envelope(1)->decay();
    case Drives::Envelope2Sustain: return s.envelope(1)->sustain();
    case Drives::Envelope2Release: return s.envelope(1)->release();
    case Drives::Lfo1Rate: return s.lfo(0)->rate();
    case Drives::Lfo2Rate: return s.lfo(1)->rate();
    case Drives::Envelope1ToWidth1: return s.param(engine::Env1ToWidth1);
    case Drives::Envelope1ToWidth2: return s.param(engine::Env1ToWidth2);
    case Drives::Cutoff: return s.param(engine::Cutoff);
    case Drives::Resonance: return s.param(engine::Resonance);
    case Drives::Envelope2ToCutoff: return s.param(engine::Env2ToCutoff);
    case Drives::Lfo2ToCutoff: return s.param(engine::Lfo2ToCutoff);
    case Drives::Volume: return s.param(engine::Volume);
    case Drives::Lfo1ToAmplitude: return s.param(engine::Lfo1ToAmplitude);
    case Drives::OscillatorMix: return s.param(engine::OscillatorMix);
    case Drives::DelayTime: {
        // The line's length as a share of its capacity, in single precision.
        const engine::Delay& d = *s.delay();
        return ratioInFloat(d.length(), d.capacity());
    }
    case Drives::DelayFeedback: return s.delay()->feedback();
    case Drives::DelayLevel: return s.delay()->wet();
    default: return kZero;  // the table gives knobs no other target
    }
}

}  // namespace

SynthGUI::SynthGUI(int width, int height, NotePlayerSettings* notePlayer, const char* programDirectory)
    : GUI(width, height),
      program_(0),
      notePlayer_(notePlayer ? notePlayer : &ownNotePlayer_),
      programDirectory_(programDirectory ? programDirectory : "") {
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
    synth_ = std::make_unique<engine::Synth>(kControlPeriod, kDelayCapacity);
    selectProgram(0);
    refreshFromSynth();
    markDirty();
}

SynthGUI::~SynthGUI() {
    // The synth goes first; ~GUI then deletes the widgets.
    synth_.reset();
}

void SynthGUI::setSynthLock(SynthLockFunction lock, SynthLockFunction unlock) {
    synthLock_ = SynthLock(lock, unlock);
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
    if (widget->kind() == KindTurn) {
        applyControl(widget);
        // Every path that turns a knob holds it while it reports; a direct
        // change() without one shows the knob that reported.
        const GUIWidget* shown = grabbed() ? grabbed() : widget;
        showOnLcd(shown->value());
    } else if (widget->kind() == KindButton) {
        buttonPressed(widget);
    }
}

Sample SynthGUI::normalizedValue(const GUIWidget* knob) const {
    return knobControlValue<Sample>(knob->value(), knob->isBipolar() != 0);
}

void SynthGUI::applyControl(GUIWidget* knob) {
    // Only knob rows have knob targets; anything else takes the default.
    const PanelControl* row = findPanelControl(knob->id());
    const Drives target = row != nullptr ? row->drives : Drives::None;
    const Sample v = normalizedValue(knob);
    const Sample h = unitLevel(v);
    SynthLock::Guard locked(synthLock_);
    engine::Synth& s = *synth_;
    switch (target) {
    case Drives::Envelope1Attack: s.envelope(0)->setAttack(v); break;
    case Drives::Envelope1Decay: s.envelope(0)->setDecay(v); break;
    case Drives::Envelope1Sustain: s.envelope(0)->setSustain(v); break;
    case Drives::Envelope1Release: s.envelope(0)->setRelease(v); break;
    case Drives::Envelope2Attack: s.envelope(1)->setAttack(v); break;
    case Drives::Envelope2Decay: s.envelope(1)->setDecay(v); break;
    case Drives::Envelope2Sustain: s.envelope(1)->setSustain(v); break;
    case Drives::Envelope2Release: s.envelope(1)->setRelease(v); break;
    case Drives::Lfo1Rate: s.lfo(0)->setRate(v); break;
    case Drives::Lfo2Rate: s.lfo(1)->setRate(v); break;
    case Drives::Envelope1ToWidth1: s.setParam(engine::Env1ToWidth1, v); break;
    case Drives::Envelope1ToWidth2: s.setParam(engine::Env1ToWidth2, v); break;
    case Drives::Cutoff: s.setParam(engine::Cutoff, v); break;
    case Drives::Resonance: s.setParam(engine::Resonance, v); break;
    case Drives::Envelope2ToCutoff: s.setParam(engine::Env2ToCutoff, v); break;
    case Drives::Lfo2ToCutoff: s.setParam(engine::Lfo2ToCutoff, v); break;
    case Drives::Volume: s.setParam(engine::Volume, h); break;
    case Drives::Lfo1ToAmplitude: s.setParam(engine::Lfo1ToAmplitude, v); break;
    case Drives::OscillatorMix: s.setParam(engine::OscillatorMix, h); break;
    case Drives::DelayTime: {
        // The position itself, not v: 0 .. 127 over the whole line, in
        // integers. 64 bits only so that no position can overflow; a knob's
        // own positions give what 32 bits give. Restarts the line empty.
        const std::int64_t length = std::int64_t{knob->value()} * s.delay()->capacity() / kKnobTop;
        s.delay()->setLength(static_cast<int>(length));
        break;
    }
    case Drives::DelayFeedback: s.delay()->setFeedback(h); break;
    case Drives::DelayLevel: s.delay()->setWet(h); break;
    default: break;  // no knob of the panel
    }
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
    // Only button rows have actions; anything else takes the default.
    const PanelControl* row = findPanelControl(button->id());
    const Drives action = row != nullptr ? row->drives : Drives::None;
    // The LEDs are the record of the discrete settings: a step reads the lit
    // LED, not the synth, and then sets both.
    const auto nextIndex = [this](LedGroup group) {
        const int k = ledGroupIndex(group) + 1;
        return k > 2 ? 0 : k;
    };
    const auto stepWaveform = [&](unsigned oscillator, LedGroup group) {
        const int k = nextIndex(group);
        {
            SynthLock::Guard locked(synthLock_);
            synth_->oscillator(oscillator)->setWaveform(2 - k);  // Saw, Triangle, Pulse
        }
        showLedGroupIndex(group, k);
    };
    const auto stepTranspose = [&](unsigned oscillator, LedGroup group) {
        const int k = nextIndex(group);
        {
            SynthLock::Guard locked(synthLock_);
            synth_->oscillator(oscillator)->setTranspose((k - 1) * engine::Oscillator::kOctave);  // down, none, up
        }
        showLedGroupIndex(group, k);
    };

    switch (action) {
    case Drives::Oscillator1Waveform: stepWaveform(0, LedGroup::Oscillator1Waveform); break;
    case Drives::Oscillator2Waveform: stepWaveform(1, LedGroup::Oscillator2Waveform); break;
    case Drives::Oscillator1Transpose: stepTranspose(0, LedGroup::Oscillator1Octave); break;
    case Drives::Oscillator2Transpose: stepTranspose(1, LedGroup::Oscillator2Octave); break;
    case Drives::SecondFilter: {
        // The 12 dB LED lit: the second filter is out, so switch it in. Only
        // that LED decides; with neither lit the filter stays out.
        const int on = control(ledGroupLeds(LedGroup::FilterSlope).leds[0])->value() != 0 ? 1 : 0;
        showLedGroupIndex(LedGroup::FilterSlope, on);
        SynthLock::Guard locked(synthLock_);
        synth_->setSecondFilter(on);
        break;
    }
    case Drives::PreviousProgram: selectProgram(program_ - 1); break;  // it shows the slot (or "Err") itself
    case Drives::NextProgram: selectProgram(program_ + 1); break;
    case Drives::SaveProgram:
        showOnLcd(program_);
        saveCurrentProgram();  // a failure shows "Err" over the number
        break;
    default: break;  // no button of the panel
    }
}

void SynthGUI::refreshFromSynth() {
    // Each LED of a group lit when the synth has its setting; a waveform the
    // panel cannot choose lights none.
    const auto waveformLeds = [](const engine::Oscillator& o) {
        return std::array<int, 3>{o.waveform() == engine::Saw ? 1 : 0, o.waveform() == engine::Triangle ? 1 : 0,
                                  o.waveform() == engine::Pulse ? 1 : 0};
    };
    const auto octaveLeds = [](const engine::Oscillator& o) {
        return std::array<int, 3>{o.transpose() < 0 ? 1 : 0, o.transpose() == 0 ? 1 : 0, o.transpose() > 0 ? 1 : 0};
    };

    {
        SynthLock::Guard locked(synthLock_);
        const engine::Synth& s = *synth_;
        for (const PanelControl& c : kPanelControls)
            if (c.kind == ControlKind::Knob) control(c.id)->setFromSample(knobSetting(s, c.drives));
        for (const LedGroupLeds& g : kLedGroups) {
            std::array<int, 3> lit{};
            switch (g.group) {
            case LedGroup::Oscillator1Waveform: lit = waveformLeds(*s.oscillator(0)); break;
            case LedGroup::Oscillator1Octave: lit = octaveLeds(*s.oscillator(0)); break;
            case LedGroup::Oscillator2Waveform: lit = waveformLeds(*s.oscillator(1)); break;
            case LedGroup::Oscillator2Octave: lit = octaveLeds(*s.oscillator(1)); break;
            case LedGroup::FilterSlope: lit = {s.secondFilter() == 0 ? 1 : 0, s.secondFilter(), 0}; break;
            }
            for (int k = 0; k < g.count; ++k)
                control(g.leds[static_cast<std::size_t>(k)])->setValue(lit[static_cast<std::size_t>(k)]);
        }
    }
    markDirty();
}

void SynthGUI::selectProgram(int n) {
    bool refused = false;
    if (n >= 0 && n < programCount()) {
        program_ = n;
        const std::string path = programPath(n);
        // Nothing is reset first: the file overwrites the stored fields and
        // everything else keeps running. Without a usable file the synth
        // gets its defaults and the note-player values stay as they are.
        // The file is read and checked before the synth is locked, so a slow
        // medium never holds up the audio.
        ProgramImage image;
        const bool usable = readProgramFile(path.c_str(), kSynthSampleFormat, &image) == 0;
        // The reader says no both for a missing file and for one it refuses;
        // only a file that is there was refused.
        std::error_code ignored;
        refused = !usable && std::filesystem::exists(path, ignored);
        SynthLock::Guard locked(synthLock_);
        if (usable) applyProgram(*synth_, image, notePlayer_);
        else synth_->setDefaults();
    }
    showOnLcd(program_);
    if (refused) showErrorOnLcd();
    refreshFromSynth();
    markDirty();
}

int SynthGUI::saveCurrentProgram() {
    const std::string path = programPath(program_);
    ProgramImage image;
    {
        // Only taking the image excludes the audio; writing and flushing the
        // file to the medium happen after.
        SynthLock::Guard locked(synthLock_);
        image = programImageOf(*synth_, *notePlayer_);
    }
    const int result = writeProgramFile(path.c_str(), image.bytes(), kProgramFileSize);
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

std::string SynthGUI::programPath(int n) const {
    char name[kFileNameSize];
    programFileName(name, n);
    if (programDirectory_.empty()) return name;
    std::string path = programDirectory_;
    if (path.back() != '/') path += '/';
    return path + name;
}
