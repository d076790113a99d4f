#include "gui/art/PanelFace.h"

#include "gui/art/LabelFont.h"
#include "gui/art/PanelControls.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

using namespace panel_colour;

constexpr std::array<PanelRamp, 6> kRamps{{
    {0, 16, {12, 13, 16}, {128, 132, 140}},     // face: blue-black anthracite to pale steel
    {16, 16, {70, 70, 66}, {244, 240, 226}},    // ink: warm off-white lettering
    {32, 16, {52, 20, 6}, {255, 186, 96}},      // accent: amber
    {48, 16, {0, 0, 0}, {40, 40, 44}},          // shadow
    {64, 16, {40, 42, 46}, {230, 232, 236}},    // metal
    {80, 16, {36, 18, 8}, {176, 112, 64}},      // wood
}};

// Colours of the picture's elements.
constexpr std::uint8_t kPanelPaint = face(4);
constexpr std::uint8_t kPlatePaint = face(6);
constexpr std::uint8_t kPlateLight = face(9);
constexpr std::uint8_t kPlateDark = face(2);
constexpr std::uint8_t kTitleStrip = accent(10);
constexpr std::uint8_t kTitleInk = shadow(2);
constexpr std::uint8_t kLabelInk = ink(14);
constexpr std::uint8_t kScaleInk = ink(9);

struct Section {
    std::string_view title;
    ArtRect area;
};

// Section frames, laid out around the controls: each top edge lies 13 rows
// above the section's first row of knobs, so the title strip fits above the
// labels of its buttons.
constexpr std::array<Section, 10> kSections{{
    {"OSCILLATOR 1", {3, 21, 136, 48}},
    {"OSCILLATOR 2", {3, 71, 136, 48}},
    {"FILTER", {142, 21, 88, 98}},
    {"OUTPUT", {233, 21, 84, 98}},
    {"ENVELOPE 1", {3, 136, 120, 38}},
    {"ENVELOPE 2", {3, 176, 120, 38}},
    {"LFO 1", {126, 136, 80, 38}},
    {"LFO 2", {126, 176, 80, 38}},
    {"DELAY", {209, 136, 108, 38}},
    {"PROGRAM", {209, 176, 108, 63}},
}};

class FacePainter {
public:
    explicit FacePainter(PanelFace& face) : face_(face) {}

    ArtCanvas& image() { return face_.image; }

    void text(int x, int y, std::string_view s, std::uint8_t colour, LabelFace f = LabelFace::Small) {
        drawLabel(face_.image, &face_.textMask, x, y, s, f, colour);
    }

    void textCentred(int centreX, int y, std::string_view s, std::uint8_t colour, LabelFace f = LabelFace::Small) {
        text(centreX - labelWidth(s, f) / 2, y, s, colour, f);
    }

    // A small symbol from row strings, '#' ink; it counts as label text.
    template <std::size_t N>
    void symbol(int x, int y, const std::array<const char*, N>& rows, std::uint8_t colour) {
        for (std::size_t row = 0; row < N; ++row) {
            for (int col = 0; rows[row][col] != '\0'; ++col) {
                if (rows[row][col] == '#') {
                    face_.image.set(x + col, y + static_cast<int>(row), colour);
                    face_.textMask.set(x + col, y + static_cast<int>(row), 1);
                }
            }
        }
    }

    void line(int x0, int y0, int x1, int y1, std::uint8_t colour, bool isText) {
        const int dx = std::abs(x1 - x0);
        const int dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        while (true) {
            face_.image.set(x0, y0, colour);
            if (isText) {
                face_.textMask.set(x0, y0, 1);
            }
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
    PanelFace& face_;
};

const ArtControl& control(int id) {
    for (const ArtControl& c : kArtControls) {
        if (c.id == id) {
            return c;
        }
    }
    std::abort();  // the artwork names a control the layout does not have
}

void paintSection(FacePainter& p, const Section& s) {
    ArtCanvas& img = p.image();
    const ArtRect& a = s.area;
    img.fillRect(a.x, a.y, a.w, a.h, kPlatePaint);
    img.hLine(a.x, a.y, a.w, kPlateLight);
    img.vLine(a.x, a.y, a.h, kPlateLight);
    img.hLine(a.x, a.y + a.h - 1, a.w, kPlateDark);
    img.vLine(a.x + a.w - 1, a.y, a.h, kPlateDark);
    img.fillRect(a.x + 2, a.y + 2, a.w - 4, 7, kTitleStrip);
    p.text(a.x + 4, a.y + 3, s.title, kTitleInk);
}

// Labels placed relative to a control's rectangle.
void labelBelow(FacePainter& p, int id, std::string_view s) {
    const ArtRect r = controlRect(control(id));
    p.textCentred(r.x + r.w / 2, r.y + r.h + 2, s, kLabelInk);
}

void labelAbove(FacePainter& p, int id, std::string_view s) {
    const ArtRect r = controlRect(control(id));
    p.textCentred(r.x + r.w / 2, r.y - 7, s, kLabelInk);
}

void labelRight(FacePainter& p, int id, std::string_view s) {
    const ArtRect r = controlRect(control(id));
    p.text(r.x + r.w + 3, r.y + (r.h - 5) / 2, s, kLabelInk);
}

void labelLeft(FacePainter& p, int id, std::string_view s) {
    const ArtRect r = controlRect(control(id));
    p.text(r.x - 3 - labelWidth(s, LabelFace::Small), r.y + (r.h - 5) / 2, s, kLabelInk);
}

// Dots around a knob where its pointer can stop. A crowded row gets only the
// two end marks, which fall into the transparent corners of the knob image.
void knobScale(FacePainter& p, int id, bool full) {
    const ArtControl& c = control(id);
    constexpr double kPi = 3.14159265358979323846;
    const double cx = c.x + 8.0;
    const double cy = c.y + 8.0;
    const int steps = 10;
    for (int i = 0; i <= steps; ++i) {
        const bool end = i == 0 || i == steps;
        const bool centre = i == steps / 2;
        if (!full && !end) {
            continue;
        }
        const double a = (-135.0 + 270.0 * i / steps) * kPi / 180.0;
        const double radius = full ? 10.0 : 9.3;
        const int px = static_cast<int>(std::floor(cx + radius * std::sin(a)));
        const int py = static_cast<int>(std::floor(cy - radius * std::cos(a)));
        const std::uint8_t colour = end || (centre && c.bipolar) ? kLabelInk : kScaleInk;
        p.image().set(px, py, colour);
    }
}

void paintLcdBezel(ArtCanvas& img, const ArtRect& lcd) {
    img.fillRect(lcd.x - 4, lcd.y - 4, lcd.w + 8, lcd.h + 8, face(9));
    img.fillRect(lcd.x - 4, lcd.y - 4, lcd.w + 7, lcd.h + 7, face(2));
    img.fillRect(lcd.x - 3, lcd.y - 3, lcd.w + 6, lcd.h + 6, shadow(6));
    img.fillRect(lcd.x - 1, lcd.y - 1, lcd.w + 2, lcd.h + 2, shadow(0));
}

}  // namespace

std::span<const PanelRamp> panelRamps() {
    return kRamps;
}

PanelFace paintPanelFace() {
    PanelFace face;
    FacePainter p(face);
    ArtCanvas& img = face.image;
    img.fillRect(0, 0, 320, 240, kPanelPaint);

    p.text(6, 6, "MONO SYNTH", ink(15), LabelFace::Title);
    p.text(120, 8, "TWO OSCILLATOR SUBTRACTIVE SYNTHESIZER", ink(11));

    for (const Section& s : kSections) {
        paintSection(p, s);
    }

    // Waveform symbols beside the waveform LEDs, 9 x 5 each.
    static constexpr std::array<const char*, 5> kSaw{"...#...#.", "..##..##.", ".#.#.#.#.", "#..##..#.", "...#...#."};
    static constexpr std::array<const char*, 5> kTriangle{"..#...#..", ".#.#.#.#.", "#...#...#", ".........",
                                                          "........."};
    static constexpr std::array<const char*, 5> kPulse{"###..###.", "#.#..#.#.", "#.#..#.#.", "#.#..#.#.",
                                                       "#.####.##"};
    for (int osc = 0; osc < 2; ++osc) {
        const int base = osc == 0 ? 10 : 20;
        labelAbove(p, base, "WAVE");
        labelAbove(p, base + 4, "OCTAVE");
        const ArtRect saw = controlRect(control(base + 1));
        p.symbol(saw.x + 11, saw.y + 2, kSaw, kLabelInk);
        const ArtRect tri = controlRect(control(base + 2));
        p.symbol(tri.x + 11, tri.y + 2, kTriangle, kLabelInk);
        const ArtRect pulse = controlRect(control(base + 3));
        p.symbol(pulse.x + 11, pulse.y + 2, kPulse, kLabelInk);
        labelRight(p, base + 5, "-1");
        labelRight(p, base + 6, "0");
        labelRight(p, base + 7, "+1");
        labelBelow(p, osc == 0 ? 19 : 29, "PW MOD");
        knobScale(p, osc == 0 ? 19 : 29, true);
    }

    labelAbove(p, 30, "SLOPE");
    labelRight(p, 31, "12dB");
    labelRight(p, 32, "24dB");
    labelBelow(p, 33, "CUTOFF");
    labelBelow(p, 34, "RESONANCE");
    labelBelow(p, 35, "ENV 2");
    labelBelow(p, 36, "LFO 2");
    for (int id : {33, 34, 35, 36}) {
        knobScale(p, id, true);
    }

    labelBelow(p, 37, "VOLUME");
    labelBelow(p, 38, "LFO 1");
    labelBelow(p, 39, "OSC MIX");
    for (int id : {37, 38, 39}) {
        knobScale(p, id, true);
    }

    static constexpr std::array<std::string_view, 4> kAdsr{"A", "D", "S", "R"};
    for (int i = 0; i < 4; ++i) {
        labelBelow(p, i, kAdsr[static_cast<std::size_t>(i)]);
        labelBelow(p, 4 + i, kAdsr[static_cast<std::size_t>(i)]);
        knobScale(p, i, false);
        knobScale(p, 4 + i, false);
    }

    for (int id : {8, 9}) {
        labelBelow(p, id, "RATE");
        knobScale(p, id, true);
    }

    labelBelow(p, 40, "TIME");
    labelBelow(p, 41, "FDBK");
    labelBelow(p, 42, "LEVEL");
    for (int id : {40, 41, 42}) {
        knobScale(p, id, false);
    }

    paintLcdBezel(img, controlRect(control(43)));
    labelLeft(p, 44, "-");
    labelRight(p, 45, "+");

    return face;
}
