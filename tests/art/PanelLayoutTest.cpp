// The background laid out around the controls: no control covers lettering,
// every control has a label beside it, and the generated picture is the one
// the painters make.
#include "gui/art/Artwork.h"
#include "gui/art/LabelFont.h"
#include "gui/art/ControlRect.h"
#include "gui/art/PanelFace.h"

#include <gtest/gtest.h>

#include <algorithm>

using controls::ControlKind;
using controls::controlNumber;
using controls::kPanelControls;
using controls::PanelControl;
using gui::art::ArtCanvas;
using gui::art::ArtRect;
using gui::art::backgroundPalette;
using gui::art::controlRect;
using gui::art::kPanelHeight;
using gui::art::kPanelWidth;
using gui::art::labelHasGlyph;
using gui::art::paintPanelFace;
using gui::art::panelBackground;
using gui::art::PanelFace;
using gui::art::PanelText;

namespace {

// The static local is painted on the first call and then shared by the tests in this file, so they
// judge one and the same picture, text mask and text list. The const reference keeps a test from
// altering it for the next.
const PanelFace& face() {
    static const PanelFace painted = paintPanelFace();
    return painted;
}

}  // namespace

TEST(PanelLayout, GeneratedBackgroundIsThePaintersPicture) {
    const std::vector<std::uint8_t>& painted = face().image.pixels();
    // std::equal gets no end for its second range, so a size mismatch has to stop the test here,
    // before the comparison could read past the table.
    ASSERT_EQ(painted.size(), sizeof panelBackground);
    EXPECT_TRUE(std::equal(painted.begin(), painted.end(), panelBackground));
}

TEST(PanelLayout, ControlsLieInsideThePanel) {
    for (const PanelControl& c : kPanelControls) {
        const ArtRect r = controlRect(c);
        EXPECT_GE(r.x, 0) << "control " << controlNumber(c.id);
        EXPECT_GE(r.y, 0) << "control " << controlNumber(c.id);
        // r.x + r.w is one past the last column, so a control flush with the right edge gives
        // exactly kPanelWidth and passes. The bottom edge works the same way.
        EXPECT_LE(r.x + r.w, kPanelWidth) << "control " << controlNumber(c.id);
        EXPECT_LE(r.y + r.h, kPanelHeight) << "control " << controlNumber(c.id);
    }
}

TEST(PanelLayout, NoControlCoversLettering) {
    const ArtCanvas& mask = face().textMask;
    for (const PanelControl& c : kPanelControls) {
        const ArtRect r = controlRect(c);
        int covered = 0;
        int firstX = -1;
        int firstY = -1;
        for (int y = r.y; y < r.y + r.h; ++y) {
            for (int x = r.x; x < r.x + r.w; ++x) {
                if (mask.at(x, y) != 0) {
                    // The post-increment is zero only at the first hit. Rows are scanned from the
                    // top and columns from the left, so the position reported is the leftmost text
                    // pixel of the topmost covered row.
                    if (covered++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
                }
            }
        }
        EXPECT_EQ(covered, 0) << "control " << controlNumber(c.id) << " covers " << covered << " text pixels, first at "
                              << firstX << "," << firstY;
    }
}

TEST(PanelLayout, EveryControlHasLetteringRightBesideIt) {
    // Labels sit 2 or 3 pixels from their control; the LCD is labelled by its
    // section title instead.
    constexpr int kReach = 4;
    const ArtCanvas& mask = face().textMask;
    for (const PanelControl& c : kPanelControls) {
        if (c.kind == ControlKind::Lcd) {
            continue;
        }
        const ArtRect r = controlRect(c);
        bool found = false;
        // The window is the control grown by kReach on each side: x = 100 and w = 20 scan columns
        // 96 to 123. It includes the control's own area, where NoControlCoversLettering rules text
        // out. Testing found in both loop conditions ends the whole scan at the first text pixel.
        for (int y = r.y - kReach; y < r.y + r.h + kReach && !found; ++y) {
            for (int x = r.x - kReach; x < r.x + r.w + kReach && !found; ++x) {
                found = mask.at(x, y) != 0;
            }
        }
        EXPECT_TRUE(found) << "control " << controlNumber(c.id) << " has no label within " << kReach << " pixels";
    }
}

TEST(PanelLayout, LetteringUsesOnlyLettersTheFontHas) {
    // A missing letter would be drawn as a box.
    ASSERT_FALSE(face().texts.empty());
    for (const PanelText& text : face().texts) {
        for (char c : text.text) {
            EXPECT_TRUE(labelHasGlyph(c, text.face)) << "'" << c << "' in \"" << text.text << "\"";
        }
    }
}

TEST(PanelLayout, LetteringStandsOutFromWhatIsAroundIt) {
    // Each text pixel at the edge of a stroke differs in brightness from at
    // least one of its four neighbours that is not text, by enough to read
    // at 1:1.
    const ArtCanvas& image = face().image;
    const ArtCanvas& mask = face().textMask;
    // Weighted brightness from 0 to 255, with red, green and blue counting 3, 6 and 1 tenths. The
    // palette holds three bytes per colour, so index p starts at byte 3 * p; pure green at 255
    // gives 1530 / 10 = 153.
    const auto luma = [&](int x, int y) {
        const std::uint8_t p = image.at(x, y);
        return (backgroundPalette[3 * p] * 3 + backgroundPalette[3 * p + 1] * 6 + backgroundPalette[3 * p + 2]) / 10;
    };
    int weak = 0;
    int total = 0;
    for (int y = 0; y < kPanelHeight; ++y) {
        for (int x = 0; x < kPanelWidth; ++x) {
            if (mask.at(x, y) == 0) {
                continue;
            }
            int best = 0;
            bool besidePaper = false;
            const int here = luma(x, y);
            for (auto [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                // contains() must come first: a text pixel on the panel's border has neighbours
                // outside the mask, and those count neither as text nor as paper.
                if (mask.contains(x + dx, y + dy) && mask.at(x + dx, y + dy) == 0) {
                    besidePaper = true;
                    best = std::max(best, std::abs(luma(x + dx, y + dy) - here));
                }
            }
            if (!besidePaper) {
                continue;  // inside a bold stroke
            }
            ++total;
            // Only the strongest contrast counts. Text of brightness 200 beside paper of 180 and
            // 150 has best = 50 and passes; exactly 48 passes too.
            if (best < 48) {
                ADD_FAILURE() << "text pixel " << x << "," << y << " stands out by only " << best;
                ++weak;
            }
        }
    }
    EXPECT_EQ(weak, 0) << weak << " of " << total << " text pixels have too little contrast";
}
