// The panel's background picture. Everything is placed relative to the
// controls of controls/PanelControls.h: the section frames in kSections,
// then, in paintPanelFace, one call per label ("labelBelow(p, Id::Cutoff,
// labelOf(Id::Cutoff))" puts the cutoff's label under its knob). A control's
// label is its parameter's (params/ParameterTable.h): to rename one, change
// its row there; the section titles and the legends are here. To restyle,
// change the ramps and the element colours below. The layout tests check
// that no control covers any lettering.
#include "gui/art/PanelFace.h"

#include "gui/art/LabelFont.h"
#include "gui/art/ControlRect.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

using controls::ControlId;
using controls::controlNumber;
using controls::findPanelControl;
using controls::LedGroup;
using controls::ledGroupLeds;
using controls::PanelControl;

namespace gui::art {

namespace {

using namespace panel_colour;
using Id = ControlId;

constexpr std::array<PanelRamp, 7> kRamps{{
    {0, 16, {12, 13, 16}, {128, 132, 140}},   // face: blue-black anthracite to pale steel
    {16, 16, {70, 70, 66}, {244, 240, 226}},  // ink: warm off-white lettering
    {32, 16, {52, 20, 6}, {255, 186, 96}},    // accent: amber
    {48, 16, {0, 0, 0}, {40, 40, 44}},        // shadow
    {64, 16, {40, 42, 46}, {230, 232, 236}},  // metal
    // The LCD window's glass: the display's own background colour, so the
    // digits sit in a wider red window, and the shade of its top sheen.
    {80, 1, {66, 0, 0}, {66, 0, 0}},
    {81, 1, {74, 0, 0}, {74, 0, 0}},
}};

// Colours of the picture's elements.
constexpr std::uint8_t kPanelPaint = face(4);
constexpr std::uint8_t kPlatePaint = face(6);
constexpr std::uint8_t kPlateLight = face(9);
constexpr std::uint8_t kPlateDark = face(2);
constexpr std::uint8_t kTitleStrip = accent(10);
constexpr std::uint8_t kTitleStripLight = accent(13);
constexpr std::uint8_t kTitleStripDark = accent(6);
constexpr std::uint8_t kTitleInk = shadow(2);
constexpr std::uint8_t kLabelInk = ink(14);
constexpr std::uint8_t kLegendInk = ink(9);
constexpr std::uint8_t kScaleInk = ink(8);
constexpr std::uint8_t kSymbolInk = ink(11);

// The upper and lower rows of sections are parted by a metal trim.
constexpr int kTrimTop = 121;
constexpr int kTrimHeight = 13;

struct Section {
    std::string_view title;
    ArtRect area;
};

// Section frames, laid out around the controls: each top edge lies 13 rows
// above the section's first row of knobs, which leaves room for the title
// strip and the labels above the buttons.
constexpr std::array<Section, 10> kSections{{
    {"OSCILLATOR 1", {3, 21, 136, 48}},
    {"OSCILLATOR 2", {3, 71, 136, 48}},
    {"FILTER", {142, 21, 88, 98}},
    {"AMPLIFIER", {233, 21, 84, 98}},
    {"ENVELOPE 1", {3, 136, 120, 38}},
    {"ENVELOPE 2", {3, 176, 120, 38}},
    {"LFO 1", {126, 136, 80, 38}},
    {"LFO 2", {126, 176, 80, 38}},
    {"DELAY", {209, 136, 108, 38}},
    {"PROGRAM", {209, 176, 108, 63}},
}};

// Small pictures as row strings, '#' ink and '.' paper.
using Symbol = std::array<const char*, 5>;
constexpr Symbol kSawSymbol{"....#....#", "...##...##", "..#.#..#.#", ".#..#.#..#", "#...##...#"};
constexpr Symbol kTriangleSymbol{"....#....", "...#.#...", "..#...#..", ".#.....#.", "#.......#"};
constexpr Symbol kPulseSymbol{"..###...##", "..#.#...#.", "..#.#...#.", "..#.#...#.", "###.#####."};

class FacePainter {
public:
    explicit FacePainter(PanelFace& face) : face_(face) {}

    ArtCanvas& image() { return face_.image; }

    void text(int x, int y, std::string_view s, std::uint8_t colour, LabelFace f = LabelFace::Small) {
        drawLabel(face_.image, &face_.textMask, x, y, s, f, colour);
        face_.texts.push_back({std::string(s), f});
    }

    void textCentred(int centreX, int y, std::string_view s, std::uint8_t colour, LabelFace f = LabelFace::Small) {
        text(centreX - labelWidth(s, f) / 2, y, s, colour, f);
    }

    // Text pressed into metal: dark letters with a light edge below them.
    void engravedCentred(int centreX, int y, std::string_view s, std::uint8_t dark, std::uint8_t light) {
        const int x = centreX - labelWidth(s, LabelFace::Small) / 2;
        drawLabel(face_.image, nullptr, x, y + 1, s, LabelFace::Small, light);
        text(x, y, s, dark);
    }

    // A symbol counts as label text: no control may cover it.
    void symbol(int x, int y, const Symbol& rows, std::uint8_t colour) {
        for (std::size_t row = 0; row < rows.size(); ++row) {
            for (int col = 0; rows[row][col] != '\0'; ++col) {
                if (rows[row][col] == '#') {
                    mark(x + col, y + static_cast<int>(row), colour);
                }
            }
        }
    }

    // A one-pixel line from (x0, y0) to (x1, y1), part of a symbol.
    void line(int x0, int y0, int x1, int y1, std::uint8_t colour) {
        const int dx = std::abs(x1 - x0);
        const int dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        while (true) {
            mark(x0, y0, colour);
            if (x0 == x1 && y0 == y1) {
                break;
            }
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }

private:
    void mark(int x, int y, std::uint8_t colour) {
        face_.image.set(x, y, colour);
        face_.textMask.set(x, y, 1);
    }

    PanelFace& face_;
};

const PanelControl& control(ControlId id) {
    const PanelControl* c = findPanelControl(controlNumber(id));
    if (c == nullptr) {
        std::abort();  // the artwork names a control the layout does not have
    }
    return *c;
}

ArtRect rectOf(ControlId id) {
    return controlRect(control(id));
}

// Cheap repeatable noise for the brushed finishes: a hash of the position.
int grain(int x, int y) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<int>((h ^ (h >> 16)) & 0xFFu);
}

// The panel paint has a faint horizontal brushing: sparse streaks one shade
// lighter that run a few pixels along a row.
void paintBrushedFace(ArtCanvas& img) {
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const int g = grain(x / 5, y);
            img.set(x, y, g > 240 ? face(5) : kPanelPaint);
        }
    }
}

void paintScrew(ArtCanvas& img, int x, int y) {
    // 5 x 5 pan-head screw lit from above, with a slot; '.' keeps the paint.
    static constexpr std::array<const char*, 5> kScrew{".abc.", "abbbc", "sssss", "bcccd", ".cdd."};
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 5; ++col) {
            switch (kScrew[static_cast<std::size_t>(row)][col]) {
            case 'a': img.set(x + col, y + row, metal(14)); break;
            case 'b': img.set(x + col, y + row, metal(11)); break;
            case 'c': img.set(x + col, y + row, metal(8)); break;
            case 'd': img.set(x + col, y + row, metal(5)); break;
            case 's': img.set(x + col, y + row, metal(1)); break;
            default: break;
            }
        }
    }
}

void paintSection(FacePainter& p, const Section& s) {
    ArtCanvas& img = p.image();
    const ArtRect& a = s.area;
    img.fillRect(a.x, a.y, a.w, a.h, kPlatePaint);
    img.hLine(a.x, a.y, a.w, kPlateLight);
    img.vLine(a.x, a.y, a.h, kPlateLight);
    img.hLine(a.x, a.y + a.h - 1, a.w, kPlateDark);
    img.vLine(a.x + a.w - 1, a.y, a.h, kPlateDark);
    // Title strip: 7 rows, a light top edge and a dark bottom edge.
    img.fillRect(a.x + 2, a.y + 1, a.w - 4, 7, kTitleStrip);
    img.hLine(a.x + 2, a.y + 1, a.w - 4, kTitleStripLight);
    img.hLine(a.x + 2, a.y + 7, a.w - 4, kTitleStripDark);
    p.text(a.x + 4, a.y + 2, s.title, kTitleInk);
}

void paintTrim(FacePainter& p) {
    ArtCanvas& img = p.image();
    for (int y = kTrimTop; y < kTrimTop + kTrimHeight; ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const int g = grain(x / 7, y);
            img.set(x, y, metal(g < 48 ? 7 : g > 224 ? 9 : 8));
        }
    }
    img.hLine(0, kTrimTop, img.width(), metal(13));
    img.hLine(0, kTrimTop + kTrimHeight - 1, img.width(), metal(4));
    img.hLine(0, kTrimTop + kTrimHeight, img.width(), shadow(3));
    paintScrew(img, 4, kTrimTop + 4);
    paintScrew(img, img.width() - 9, kTrimTop + 4);
    p.engravedCentred(img.width() / 2, kTrimTop + 4, "TWO OSCILLATOR SUBTRACTIVE SYNTHESIZER", metal(1), metal(12));
}

void paintNameplate(FacePainter& p) {
    ArtCanvas& img = p.image();
    paintScrew(img, 4, 8);
    paintScrew(img, img.width() - 9, 8);
    p.text(14, 7, "MONO", ink(15), LabelFace::Title);
    p.text(14 + labelWidth("MONO ", LabelFace::Title), 7, "SYNTH", kTitleStrip, LabelFace::Title);
    // A thin amber rule that runs from the name to the right-hand screw.
    const int ruleStart = 14 + labelWidth("MONO SYNTH", LabelFace::Title) + 6;
    img.hLine(ruleStart, 10, img.width() - 13 - ruleStart, kTitleStripDark);
    img.hLine(ruleStart, 11, img.width() - 13 - ruleStart, kTitleStrip);
}

// Labels placed relative to a control's rectangle. Beside an 8-pixel LED or
// button, the 5-row label takes rows 2..6, level with the diamond's middle.
void labelBelow(FacePainter& p, ControlId id, std::string_view s) {
    const ArtRect r = rectOf(id);
    p.textCentred(r.x + r.w / 2, r.y + r.h + 2, s, kLabelInk);
}

void labelAbove(FacePainter& p, ControlId id, std::string_view s) {
    const ArtRect r = rectOf(id);
    p.textCentred(r.x + r.w / 2, r.y - 7, s, kLabelInk);
}

void labelRight(FacePainter& p, ControlId id, std::string_view s) {
    const ArtRect r = rectOf(id);
    p.text(r.x + r.w + 3, r.y + (r.h - 4) / 2, s, kLabelInk);
}

void labelLeft(FacePainter& p, ControlId id, std::string_view s) {
    const ArtRect r = rectOf(id);
    p.text(r.x - 3 - labelWidth(s, LabelFace::Small), r.y + (r.h - 4) / 2, s, kLabelInk);
}

// Dots around a knob where its pointer can stop: eleven on a ring, the ends
// (and the centre of a bipolar knob) brighter. Knobs packed 20 pixels apart
// get only the end dots, which fall into the transparent corners of the knob
// image.
void knobScale(FacePainter& p, ControlId id, bool full) {
    const PanelControl& c = control(id);
    constexpr double kPi = 3.14159265358979323846;
    const double cx = c.x + 8.0;
    const double cy = c.y + 8.0;
    constexpr int kSteps = 10;
    for (int i = 0; i <= kSteps; ++i) {
        const bool end = i == 0 || i == kSteps;
        const bool centre = i == kSteps / 2;
        if (!full && !end) {
            continue;
        }
        const double a = (-135.0 + 270.0 * i / kSteps) * kPi / 180.0;
        const double radius = full ? 10.0 : 9.3;
        const int px = static_cast<int>(std::floor(cx + radius * std::sin(a)));
        const int py = static_cast<int>(std::floor(cy - radius * std::cos(a)));
        p.image().set(px, py, end || (centre && c.bipolar) ? kLabelInk : kScaleInk);
    }
}

// The label of the parameter a knob or a stepping button sets, as the
// parameter table has it.
std::string_view labelOf(ControlId id) { return findPanelControl(controlNumber(id))->parameter()->label; }

// Small marks at the two ends of a knob's travel, just outside its image.
void knobEnds(FacePainter& p, ControlId id, std::string_view low, std::string_view high) {
    const ArtRect r = rectOf(id);
    p.text(r.x - 2 - labelWidth(low, LabelFace::Small), r.y + 11, low, kLegendInk);
    p.text(r.x + r.w + 2, r.y + 11, high, kLegendInk);
}

void paintOscillator(FacePainter& p, ControlId waveButton, LedGroup waveLeds, ControlId octaveButton,
                     LedGroup octaveLeds, ControlId widthKnob) {
    labelAbove(p, waveButton, labelOf(waveButton));
    const auto led = [](LedGroup group, int k) { return ledGroupLeds(group).leds[static_cast<std::size_t>(k)]; };
    const ArtRect saw = rectOf(led(waveLeds, 0));
    const ArtRect triangle = rectOf(led(waveLeds, 1));
    const ArtRect pulse = rectOf(led(waveLeds, 2));
    p.symbol(saw.x + 11, saw.y + 2, kSawSymbol, kSymbolInk);
    p.symbol(triangle.x + 11, triangle.y + 2, kTriangleSymbol, kSymbolInk);
    p.symbol(pulse.x + 11, pulse.y + 2, kPulseSymbol, kSymbolInk);

    labelAbove(p, octaveButton, labelOf(octaveButton));
    labelRight(p, led(octaveLeds, 0), "-1");
    labelRight(p, led(octaveLeds, 1), "0");
    labelRight(p, led(octaveLeds, 2), "+1");

    labelBelow(p, widthKnob, labelOf(widthKnob));
    knobScale(p, widthKnob, true);
    knobEnds(p, widthKnob, "-", "+");
}

// An attack-decay-sustain-release outline to the right of an envelope's knobs.
void paintEnvelopeShape(FacePainter& p, ControlId releaseKnob) {
    const ArtRect r = rectOf(releaseKnob);
    const int x = r.x + r.w + 6;
    const int bottom = r.y + 13;
    const int top = r.y + 2;
    const int sustain = r.y + 7;
    p.line(x, bottom, x + 4, top, kSymbolInk);
    p.line(x + 4, top, x + 8, sustain, kSymbolInk);
    p.line(x + 8, sustain, x + 13, sustain, kSymbolInk);
    p.line(x + 13, sustain, x + 18, bottom, kSymbolInk);
}

// Echoes dying away, to the right of the delay's knobs: impulses of falling
// height standing on a base line.
void paintEchoShape(FacePainter& p, ControlId levelKnob) {
    const ArtRect r = rectOf(levelKnob);
    const int x = r.x + r.w + 7;
    const int base = r.y + 13;
    constexpr std::array<int, 4> kHeights{10, 7, 4, 2};
    for (std::size_t i = 0; i < kHeights.size(); ++i) {
        const int col = x + 4 * static_cast<int>(i);
        p.line(col, base - kHeights[i], col, base, kSymbolInk);
    }
    p.line(x, base, x + 13, base, kSymbolInk);
}

void paintLcdWindow(FacePainter& p) {
    ArtCanvas& img = p.image();
    const ArtRect lcd = rectOf(Id::ProgramLcd);
    // The glass reaches 7 pixels past the digits at the sides and one row
    // above and below; a recessed edge surrounds it.
    const ArtRect glassArea{lcd.x - 7, lcd.y - 1, lcd.w + 14, lcd.h + 2};
    img.fillRect(glassArea.x, glassArea.y, glassArea.w, glassArea.h, glass(0));
    img.hLine(glassArea.x, glassArea.y, glassArea.w, glass(1));
    img.hLine(glassArea.x - 1, glassArea.y - 1, glassArea.w + 2, shadow(1));
    img.vLine(glassArea.x - 1, glassArea.y - 1, glassArea.h + 2, shadow(1));
    img.hLine(glassArea.x - 1, glassArea.y + glassArea.h, glassArea.w + 2, kPlateLight);
    img.vLine(glassArea.x + glassArea.w, glassArea.y - 1, glassArea.h + 2, kPlateLight);
}

}  // namespace

std::span<const PanelRamp> panelRamps() {
    return kRamps;
}

PanelFace paintPanelFace() {
    PanelFace face;
    FacePainter p(face);
    ArtCanvas& img = face.image;
    paintBrushedFace(img);
    paintNameplate(p);
    paintTrim(p);
    for (const Section& s : kSections) {
        paintSection(p, s);
    }

    paintOscillator(p, Id::Oscillator1Waveform, LedGroup::Oscillator1Waveform, Id::Oscillator1Octave,
                    LedGroup::Oscillator1Octave, Id::Oscillator1PulseWidthMod);
    paintOscillator(p, Id::Oscillator2Waveform, LedGroup::Oscillator2Waveform, Id::Oscillator2Octave,
                    LedGroup::Oscillator2Octave, Id::Oscillator2PulseWidthMod);

    labelAbove(p, Id::FilterSlope, labelOf(Id::FilterSlope));
    labelRight(p, Id::FilterSlope12dBLed, "12dB");
    labelRight(p, Id::FilterSlope24dBLed, "24dB");
    for (ControlId id : {Id::Cutoff, Id::Resonance, Id::Envelope2ToCutoff, Id::Lfo2ToCutoff}) {
        labelBelow(p, id, labelOf(id));
        knobScale(p, id, true);
    }
    knobEnds(p, Id::Envelope2ToCutoff, "-", "+");
    knobEnds(p, Id::Lfo2ToCutoff, "-", "+");

    for (ControlId id : {Id::Volume, Id::Lfo1ToAmplitude, Id::OscillatorMix}) {
        labelBelow(p, id, labelOf(id));
        knobScale(p, id, true);
    }
    knobEnds(p, Id::Lfo1ToAmplitude, "-", "+");
    knobEnds(p, Id::OscillatorMix, "1", "2");  // oscillator 1 alone at the left end, oscillator 2 at the right

    static constexpr std::array<std::array<ControlId, 4>, 2> kEnvelopeKnobs{{
        {Id::Envelope1Attack, Id::Envelope1Decay, Id::Envelope1Sustain, Id::Envelope1Release},
        {Id::Envelope2Attack, Id::Envelope2Decay, Id::Envelope2Sustain, Id::Envelope2Release},
    }};
    for (const std::array<ControlId, 4>& knobs : kEnvelopeKnobs) {
        for (std::size_t i = 0; i < knobs.size(); ++i) {
            labelBelow(p, knobs[i], labelOf(knobs[i]));
            knobScale(p, knobs[i], false);
        }
        paintEnvelopeShape(p, knobs[3]);
    }

    for (ControlId id : {Id::Lfo1Rate, Id::Lfo2Rate}) {
        const ArtRect r = rectOf(id);
        labelBelow(p, id, labelOf(id));
        p.text(r.x - 4 - labelWidth("SLOW", LabelFace::Small), r.y + 10, "SLOW", kLegendInk);
        p.text(r.x + r.w + 4, r.y + 10, "FAST", kLegendInk);
        knobScale(p, id, true);
    }

    for (ControlId id : {Id::DelayTime, Id::DelayFeedback, Id::DelayLevel}) {
        labelBelow(p, id, labelOf(id));
        knobScale(p, id, false);
    }
    paintEchoShape(p, Id::DelayLevel);

    paintLcdWindow(p);
    labelLeft(p, Id::PreviousProgram, "-");
    labelRight(p, Id::NextProgram, "+");
    labelAbove(p, Id::SaveProgram, "SAVE");

    // How the console's buttons play the instrument, under the envelopes:
    // the button's name in amber, what it does in grey.
    struct Key {
        std::string_view button, action;
    };
    constexpr std::array<std::array<Key, 4>, 2> kLegend{{
        {{{"B", "PLAY"}, {"B+PAD", "NOTE"}, {"A", "CLICK"}, {"L R", "FINE"}}},
        {{{"X", "ARP"}, {"Y", "VOICE"}, {"VOL-", "HOLD"}, {"START+SELECT", "QUIT"}}},
    }};
    for (std::size_t line = 0; line < kLegend.size(); ++line) {
        int x = 7;
        const int y = 219 + 9 * static_cast<int>(line);
        for (const Key& key : kLegend[line]) {
            p.text(x, y, key.button, kTitleStrip);
            x += labelWidth(key.button, LabelFace::Small) + 3;
            p.text(x, y, key.action, kLegendInk);
            x += labelWidth(key.action, LabelFace::Small) + 9;
        }
    }

    return face;
}

}  // namespace gui::art
