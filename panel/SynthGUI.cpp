#include "panel/SynthGUI.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "gui/GUIWidgetLCD.h"
#include "gui/art/Artwork.h"
#include "programs/ProgramStorage.h"

namespace {

enum ControlSetup : int {
    SetupNone = 0,
    SetupBipolar = 1,    // -64 .. 63, centre 0
    SetupUnitRange = 2,  // shows engine values 0 .. 1.0 instead of -1.0 .. 1.0
};

struct ControlSpec {
    int id;
    int kind;  // WidgetKind
    int x, y;  // top-left corner, panel pixels
    int value; // until the refresh at the end of construction
    int setup; // ControlSetup bits; the LCD is set up by its kind
};

// In creation order, which is also the order of drawing and hit-testing.
constexpr ControlSpec kControls[] = {
    {44, KindButton, 226, 228, 0, SetupNone},  // previous program
    {45, KindButton, 275, 228, 0, SetupNone},  // next program
    {46, KindButton, 250, 228, 0, SetupNone},  // save program
    {43, KindLcd, 223, 187, 0, SetupNone},     // number display
    {0, KindTurn, 18, 149, 0, SetupNone},      // envelope 1 attack, decay, sustain, release
    {1, KindTurn, 38, 149, 0, SetupNone},
    {2, KindTurn, 58, 149, 127, SetupNone},
    {3, KindTurn, 78, 149, 0, SetupNone},
    {4, KindTurn, 18, 189, 0, SetupNone},      // envelope 2 attack, decay, sustain, release
    {5, KindTurn, 38, 189, 0, SetupNone},
    {6, KindTurn, 58, 189, 127, SetupNone},
    {7, KindTurn, 78, 189, 0, SetupNone},
    {8, KindTurn, 158, 149, 96, SetupNone},    // LFO 1 rate
    {9, KindTurn, 158, 189, 96, SetupNone},    // LFO 2 rate
    {10, KindButton, 8, 38, 0, SetupNone},     // oscillator 1 waveform step
    {11, KindLed, 26, 38, 1, SetupNone},       //   Saw
    {12, KindLed, 26, 48, 0, SetupNone},       //   Triangle
    {13, KindLed, 26, 58, 0, SetupNone},       //   Pulse
    {14, KindButton, 58, 38, 0, SetupNone},    // oscillator 1 transpose step
    {15, KindLed, 76, 38, 0, SetupNone},       //   an octave down
    {16, KindLed, 76, 48, 1, SetupNone},       //   not transposed
    {17, KindLed, 76, 58, 0, SetupNone},       //   an octave up
    {19, KindTurn, 108, 34, 0, SetupBipolar},  // envelope 1 to oscillator 1 pulse width
    {20, KindButton, 8, 88, 0, SetupNone},     // oscillator 2 waveform step
    {21, KindLed, 26, 88, 1, SetupNone},
    {22, KindLed, 26, 98, 0, SetupNone},
    {23, KindLed, 26, 108, 0, SetupNone},
    {24, KindButton, 58, 88, 0, SetupNone},    // oscillator 2 transpose step
    {25, KindLed, 76, 88, 0, SetupNone},
    {26, KindLed, 76, 98, 1, SetupNone},
    {27, KindLed, 76, 108, 0, SetupNone},
    {29, KindTurn, 108, 84, 0, SetupBipolar},  // envelope 1 to oscillator 2 pulse width
    {30, KindButton, 158, 38, 0, SetupNone},   // second filter on/off
    {31, KindLed, 176, 38, 1, SetupNone},      //   off
    {32, KindLed, 176, 48, 0, SetupNone},      //   on
    {33, KindTurn, 158, 64, 127, SetupNone},   // cutoff
    {34, KindTurn, 158, 94, 0, SetupNone},     // resonance
    {35, KindTurn, 198, 64, 0, SetupBipolar},  // envelope 2 to cutoff
    {36, KindTurn, 198, 94, 0, SetupBipolar},  // LFO 2 to cutoff
    {37, KindTurn, 267, 34, 127, SetupUnitRange},                // volume
    {38, KindTurn, 267, 64, 0, SetupBipolar},                    // LFO 1 to amplitude
    {39, KindTurn, 267, 94, 0, SetupBipolar | SetupUnitRange},   // oscillator mix
    {40, KindTurn, 228, 149, 64, SetupUnitRange},                // delay time
    {41, KindTurn, 248, 149, 64, SetupUnitRange},                // delay feedback
    {42, KindTurn, 268, 149, 0, SetupUnitRange},                 // delay wet level
};

// LED ids of each LedGroup, index 0, 1, 2; -1 where the pair has no third.
constexpr int kLedGroups[][3] = {{11, 12, 13}, {15, 16, 17}, {21, 22, 23}, {25, 26, 27}, {31, 32, -1}};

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

}  // namespace

// Holds the shell's synth lock for its lifetime.
class SynthGUI::SynthLocked {
public:
    explicit SynthLocked(const SynthGUI& panel) : unlock_(panel.unlock_) {
        if (panel.lock_) panel.lock_();
    }
    ~SynthLocked() {
        if (unlock_) unlock_();
    }
    SynthLocked(const SynthLocked&) = delete;
    SynthLocked& operator=(const SynthLocked&) = delete;

private:
    SynthLockFunction unlock_;
};

SynthGUI::SynthGUI(int width, int height, NotePlayerSettings* notePlayer, const char* programDirectory)
    : GUI(width, height),
      program_(0),
      notePlayer_(notePlayer ? notePlayer : &ownNotePlayer_),
      programDirectory_(programDirectory ? programDirectory : ""),
      lock_(nullptr),
      unlock_(nullptr) {
    for (const ControlSpec& c : kControls) {
        createWidget(c.x, c.y, c.kind, c.id, c.value);
        GUIWidget* w = control(c.id);
        if (c.kind == KindLcd) {
            // Hidden until the first program is selected; three cells wide.
            auto* display = static_cast<GUIWidgetLCD*>(w);
            display->setNumberVisible(0);
            display->setDigits(3);
        }
        if (c.setup & SetupBipolar) w->setBipolar(1);
        if (c.setup & SetupUnitRange) w->setRange(kZero, kOne);
    }
    setBackground(panelBackground);
    synth_ = std::make_unique<Synth>(kControlPeriod, kDelayCapacity);
    selectProgram(0);
    refreshFromSynth();
    markDirty();
}

SynthGUI::~SynthGUI() {
    // The synth goes first; ~GUI then deletes the widgets.
    synth_.reset();
}

void SynthGUI::setSynthLock(SynthLockFunction lock, SynthLockFunction unlock) {
    // One without the other would leave the lock held or release it unheld.
    const bool both = lock != nullptr && unlock != nullptr;
    lock_ = both ? lock : nullptr;
    unlock_ = both ? unlock : nullptr;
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
    const Sample v = normalizedValue(knob);
    const Sample h = unitLevel(v);
    SynthLocked locked(*this);
    Synth& s = *synth_;
    switch (knob->id()) {
    case 0: s.envelope(0)->setAttack(v); break;
    case 1: s.envelope(0)->setDecay(v); break;
    case 2: s.envelope(0)->setSustain(v); break;
    case 3: s.envelope(0)->setRelease(v); break;
    case 4: s.envelope(1)->setAttack(v); break;
    case 5: s.envelope(1)->setDecay(v); break;
    case 6: s.envelope(1)->setSustain(v); break;
    case 7: s.envelope(1)->setRelease(v); break;
    case 8: s.lfo(0)->setRate(v); break;
    case 9: s.lfo(1)->setRate(v); break;
    case 19: s.setParam(Env1ToWidth1, v); break;
    case 29: s.setParam(Env1ToWidth2, v); break;
    case 33: s.setParam(Cutoff, v); break;
    case 34: s.setParam(Resonance, v); break;
    case 35: s.setParam(Env2ToCutoff, v); break;
    case 36: s.setParam(Lfo2ToCutoff, v); break;
    case 37: s.setParam(Volume, h); break;
    case 38: s.setParam(Lfo1ToAmplitude, v); break;
    case 39: s.setParam(OscillatorMix, h); break;
    case 40: {
        // The position itself, not v: 0 .. 127 over the whole line, in
        // integers. 64 bits only so that no position can overflow; a knob's
        // own positions give what 32 bits give. Restarts the line empty.
        const std::int64_t length = std::int64_t{knob->value()} * s.delay()->capacity() / kKnobTop;
        s.delay()->setLength(static_cast<int>(length));
        break;
    }
    case 41: s.delay()->setFeedback(h); break;
    case 42: s.delay()->setWet(h); break;
    default: break;
    }
}

int SynthGUI::ledGroupIndex(LedGroup group) const {
    for (int k = 0; k < 3; ++k) {
        const int id = kLedGroups[group][k];
        if (id >= 0 && control(id)->value() != 0) return k;
    }
    return 0;
}

void SynthGUI::showLedGroupIndex(LedGroup group, int k) {
    for (int i = 0; i < 3; ++i) {
        const int id = kLedGroups[group][i];
        if (id >= 0) control(id)->setValue(k == i ? 1 : 0);
    }
}

void SynthGUI::buttonPressed(GUIWidget* button) {
    // The LEDs are the record of the discrete settings: a step reads the lit
    // LED, not the synth, and then sets both.
    const auto nextIndex = [this](LedGroup group) {
        const int k = ledGroupIndex(group) + 1;
        return k > 2 ? 0 : k;
    };
    const auto stepWaveform = [&](unsigned oscillator, LedGroup group) {
        const int k = nextIndex(group);
        {
            SynthLocked locked(*this);
            synth_->oscillator(oscillator)->setWaveform(2 - k);  // Saw, Triangle, Pulse
        }
        showLedGroupIndex(group, k);
    };
    const auto stepTranspose = [&](unsigned oscillator, LedGroup group) {
        const int k = nextIndex(group);
        {
            SynthLocked locked(*this);
            synth_->oscillator(oscillator)->setTranspose((k - 1) * Oscillator::kOctave);  // down, none, up
        }
        showLedGroupIndex(group, k);
    };

    switch (button->id()) {
    case 10: stepWaveform(0, GroupWaveform1); break;
    case 20: stepWaveform(1, GroupWaveform2); break;
    case 14: stepTranspose(0, GroupTranspose1); break;
    case 24: stepTranspose(1, GroupTranspose2); break;
    case 30: {
        const int on = control(31)->value() != 0 ? 1 : 0;  // LED 31 lit: the filter is off, so switch it on
        control(31)->setValue(on ^ 1);
        control(32)->setValue(on);
        SynthLocked locked(*this);
        synth_->setSecondFilter(on);
        break;
    }
    case 44: selectProgram(program_ - 1); break;  // it shows the slot (or "Err") itself
    case 45: selectProgram(program_ + 1); break;
    case 46:
        showOnLcd(program_);
        saveCurrentProgram();  // a failure shows "Err" over the number
        break;
    default: break;
    }
}

void SynthGUI::refreshFromSynth() {
    const auto knob = [this](int id, Sample x) { control(id)->setFromSample(x); };
    const auto led = [this](int id, int value) { control(id)->setValue(value); };
    const auto showOscillator = [&](const Oscillator& o, int saw, int triangle, int pulse, int up, int none,
                                    int down) {
        led(saw, o.waveform() == Saw ? 1 : 0);
        led(pulse, o.waveform() == Pulse ? 1 : 0);
        led(triangle, o.waveform() == Triangle ? 1 : 0);
        led(up, o.transpose() > 0 ? 1 : 0);
        led(none, o.transpose() == 0 ? 1 : 0);
        led(down, o.transpose() < 0 ? 1 : 0);
    };

    {
        SynthLocked locked(*this);
        const Synth& s = *synth_;
        knob(35, s.param(Env2ToCutoff));
        knob(36, s.param(Lfo2ToCutoff));
        led(31, s.secondFilter() == 0 ? 1 : 0);
        led(32, s.secondFilter());
        knob(33, s.param(Cutoff));
        knob(34, s.param(Resonance));
        for (unsigned e = 0; e < 2; ++e) {
            const Envelope& envelope = *s.envelope(e);
            const int first = 4 * static_cast<int>(e);
            knob(first, envelope.attack());
            knob(first + 1, envelope.decay());
            knob(first + 2, envelope.sustain());
            knob(first + 3, envelope.release());
        }
        knob(37, s.param(Volume));
        knob(38, s.param(Lfo1ToAmplitude));
        knob(39, s.param(OscillatorMix));
        knob(8, s.lfo(0)->rate());
        knob(9, s.lfo(1)->rate());
        showOscillator(*s.oscillator(0), 11, 12, 13, 17, 16, 15);
        knob(19, s.param(Env1ToWidth1));
        showOscillator(*s.oscillator(1), 21, 22, 23, 27, 26, 25);
        knob(29, s.param(Env1ToWidth2));
        // The float quotient of length and capacity; Q20 takes it through its
        // from-float conversion, times 2^20 truncated, as its value.
        const Delay& d = *s.delay();
        knob(40, Sample(static_cast<float>(d.length()) / static_cast<float>(d.capacity())));
        knob(41, d.feedback());
        knob(42, d.wet());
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
        SynthLocked locked(*this);
        if (usable) synth_->applyProgram(image, notePlayer_);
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
        SynthLocked locked(*this);
        image = synth_->programImage(*notePlayer_);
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

void SynthGUI::programFileName(char* buffer, int n) { std::snprintf(buffer, kFileNameSize, "PRG%02d.QRB", n); }

int SynthGUI::controlKind(int id) {
    for (const ControlSpec& c : kControls)
        if (c.id == id) return c.kind;
    return -1;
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
