/*
 * Checks the behaviour that widgets share: stepping a value with change, hit testing, and turning
 * a sample into a position with setFromSample. change clamps to the knob's range and reports to
 * the panel, while setFromSample neither clamps nor reports. The recording panel keeps each report
 * together with the value the widget had at that moment. Expected results that differ between the
 * float and the fixed-point build are chosen at compile time.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "GuiTestSupport.h"
#include "gui/GUIWidgetLCD.h"
#include "gui/GUIWidgetTurn.h"

using fixed::kFixedPoint;
using fixed::kHalf;
using fixed::kMinusOne;
using fixed::kOne;
using fixed::kZero;
using fixed::Sample;
using gui::GUIWidget;
using gui::GUIWidgetLCD;
using gui::GUIWidgetTurn;
using gui::KindButton;
using gui::KindLcd;
using gui::KindLed;
using gui::KindTurn;
using testsupport::RecordingGUI;
using testsupport::sampleFromRaw;

namespace {

// A knob runs from 0 to 127, or from -64 to 63 when bipolar: 125 + 5 stops at 127, and 60 + 10
// stops at 63 when bipolar. A delta of 0 still reports once. With the largest int stored, adding 1
// directly would overflow, so the sum needs care before it is clamped.
TEST(GUIWidget, ChangeClampsToTheKnobRangeAndAlwaysReports) {
    struct Case {
        int bipolar, start, delta, expected;
    } cases[] = {
        {0, 125, 5, 127}, {0, 10, 0, 10},   {0, 3, -10, 0},    {0, 60, 7, 67},
        {1, -64, -1, -64}, {1, 60, 10, 63}, {1, 0, -100, -64}, {1, -10, 15, 5},
        {0, std::numeric_limits<int>::max(), 1, 127},  // any stored value, no overflow
    };
    for (const Case& c : cases) {
        // A new panel for each row, so that exactly one report belongs to the call under test.
        RecordingGUI gui;
        gui.createWidget(0, 0, KindTurn, 1, c.start);
        GUIWidget* knob = gui.widget(0);
        knob->setBipolar(c.bipolar);
        EXPECT_EQ(knob->change(c.delta), c.expected) << c.start << " + " << c.delta;
        EXPECT_EQ(knob->value(), c.expected);
        // An assertion that ends the test, since the next lines index the first report.
        ASSERT_EQ(gui.reports.size(), 1u);
        EXPECT_EQ(gui.reports[0].widget, knob);
        // The report took its value during the callback, so the widget must store the new value
        // before it reports.
        EXPECT_EQ(gui.reports[0].value, c.expected);
    }
}

// A point hits when x < px < x + width and y < py < y + height. For the knob at x 18 that makes 19
// to 33 hits, and 18 and 34 misses.
TEST(GUIWidget, HitTestsExcludeTheLeftColumnAndTopRow) {
    struct Case {
        int kind, x, y, px, py, hit;
    } cases[] = {
        // knob at (18, 149): 15 x 15 pixels from (19, 150) to (33, 164)
        {KindTurn, 18, 149, 18, 150, 0},
        {KindTurn, 18, 149, 19, 150, 1},
        {KindTurn, 18, 149, 33, 164, 1},
        {KindTurn, 18, 149, 34, 150, 0},
        {KindTurn, 18, 149, 19, 149, 0},
        {KindTurn, 18, 149, 19, 165, 0},
        // button at (8, 38): 16 x 8
        {KindButton, 8, 38, 9, 39, 1},
        {KindButton, 8, 38, 23, 45, 1},
        {KindButton, 8, 38, 24, 45, 0},
        {KindButton, 8, 38, 23, 46, 0},
        {KindButton, 8, 38, 8, 40, 0},
        // LED at (26, 38): 8 x 8
        {KindLed, 26, 38, 27, 39, 1},
        {KindLed, 26, 38, 33, 45, 1},
        {KindLed, 26, 38, 34, 45, 0},
        {KindLed, 26, 38, 33, 46, 0},
        {KindLed, 26, 38, 27, 38, 0},
        // the display is never hit
        {KindLcd, 223, 187, 240, 200, 0},
    };
    RecordingGUI gui;
    for (const Case& c : cases) {
        // The widgets pile up in one panel, some at the same place. That does not matter, because
        // each row asks its own widget, found by the returned index.
        const int index = gui.createWidget(c.x, c.y, c.kind, 0, 0);
        EXPECT_EQ(gui.widget(index)->hitTest(c.px, c.py), c.hit)
            << "kind " << c.kind << " at (" << c.x << ", " << c.y << "), point (" << c.px << ", " << c.py << ")";
    }
}

// The position is (e - minimum) / (maximum - minimum) x 127 with the fraction dropped, less 63
// when bipolar. For 0.5 in -1 .. 1 that is 0.75 x 127 = 95.25, so 95; for 1.0 when bipolar it is
// 127 - 63 = 64, one more than change allows.
TEST(GUIWidget, SetFromSampleMapsTheRangeOntoKnobPositionsWithoutClamping) {
    struct Case {
        float minimum, maximum;
        int bipolar;
        float e;
        int expected;
    } cases[] = {
        {-1.0f, 1.0f, 0, -1.0f, 0},   {-1.0f, 1.0f, 0, 0.0f, 63},  {-1.0f, 1.0f, 0, 1.0f, 127},
        {-1.0f, 1.0f, 1, -1.0f, -63}, {-1.0f, 1.0f, 1, 0.0f, 0},   {-1.0f, 1.0f, 1, 1.0f, 64},
        {-1.0f, 1.0f, 0, 0.5f, 95},   {-1.0f, 1.0f, 0, -0.5f, 31},
        {0.0f, 1.0f, 0, 0.0f, 0},     {0.0f, 1.0f, 0, 0.25f, 31},  {0.0f, 1.0f, 0, 0.5f, 63},
        {0.0f, 1.0f, 0, 0.1f, 12},    {0.0f, 1.0f, 0, 0.75f, 95},  {0.0f, 1.0f, 0, 1.0f, 127},
        {0.0f, 1.0f, 1, 0.5f, 0},     {0.0f, 1.0f, 1, 1.0f, 64},
        // outside the range: shown as computed, the draw clamps the frame
        {-1.0f, 1.0f, 0, 2.0f, 190},  {0.0f, 1.0f, 0, -2.0f, -254},
    };
    RecordingGUI gui;
    gui.createWidget(0, 0, KindTurn, 0, 0);
    GUIWidget* knob = gui.widget(0);
    for (const Case& c : cases) {
        knob->setRange(Sample(c.minimum), Sample(c.maximum));
        knob->setBipolar(c.bipolar);
        EXPECT_EQ(knob->setFromSample(Sample(c.e)), c.expected)
            << c.e << " in " << c.minimum << " .. " << c.maximum << (c.bipolar ? " bipolar" : "");
        EXPECT_EQ(knob->value(), c.expected);
    }
    EXPECT_TRUE(gui.reports.empty());  // only change reports
}

TEST(GUIWidget, SetFromSampleInFixedPointDropsTheLowFourBitsOfTheDifference) {
    // raw 8271 is 1.0018 steps of 1/127 above 0: the float build shows 1,
    // the Q20 quotient of the differences without their low 4 bits 0.99994.
    RecordingGUI gui;
    gui.createWidget(0, 0, KindTurn, 0, 0);
    GUIWidget* knob = gui.widget(0);
    knob->setRange(kZero, kOne);
    // 8271 is 516 x 16 + 15. Without its low 4 bits it is 8256, just under one step of 1048576 /
    // 127 = 8256.5, so the fixed-point build gives 0.
    EXPECT_EQ(knob->setFromSample(sampleFromRaw(8271)), kFixedPoint ? 0 : 1);
    // 8288 is 518 x 16, so nothing is dropped and both builds are past the first step.
    EXPECT_EQ(knob->setFromSample(sampleFromRaw(8288)), 1);
}

TEST(GUIWidget, SetFromSampleStaysDefinedForDamagedValues) {
    RecordingGUI gui;
    gui.createWidget(0, 0, KindTurn, 0, 0);
    auto* knob = static_cast<GUIWidgetTurn*>(gui.widget(0));

    // Far beyond the range: beyond the ends, and drawn at the end frames.
    EXPECT_GE(knob->setFromSample(sampleFromRaw(std::numeric_limits<std::int32_t>::max())), 127);
    // The value may lie beyond 127, but the frame stays at the last of the 32 images.
    EXPECT_EQ(knob->frame(), 31);
    EXPECT_LE(knob->setFromSample(sampleFromRaw(std::numeric_limits<std::int32_t>::min())), 0);
    EXPECT_EQ(knob->frame(), 0);
    knob->setBipolar(1);
    EXPECT_LE(knob->setFromSample(sampleFromRaw(std::numeric_limits<std::int32_t>::min())), -64);
    EXPECT_EQ(knob->frame(), 0);

    // A range without width has no positions: 0, and -63 when bipolar.
    knob->setRange(kHalf, kHalf);
    // The quotient counts as 0 whatever the sample is, and the bipolar offset of 63 is still taken
    // off. Without a special case this would divide by zero.
    EXPECT_EQ(knob->setFromSample(kOne), -63);
    knob->setBipolar(0);
    EXPECT_EQ(knob->setFromSample(kHalf), 0);
#if !SYNTH_FIXED
    knob->setRange(kMinusOne, kOne);
    // Converting a NaN or an infinity to int is undefined in C++, so both must be dealt with
    // before the conversion.
    EXPECT_EQ(knob->setFromSample(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_GE(knob->setFromSample(std::numeric_limits<float>::infinity()), 127);
#endif
}

// The LCD builds its cells when its value is set. If setFromSample stored the value directly, the
// cells would keep the old text and no redraw would be asked for.
TEST(GUIWidget, SetFromSampleGoesThroughTheVirtualSetValue) {
    RecordingGUI gui;
    gui.createWidget(0, 0, KindLcd, 0, 0);
    auto* lcd = static_cast<GUIWidgetLCD*>(gui.widget(0));
    lcd->setDigits(3);
    lcd->setNumberVisible(1);
    gui.clean();
    // No range was set: 1.0 is the top of the range the widget starts with.
    EXPECT_EQ(lcd->setFromSample(kOne), 127);
    EXPECT_EQ(std::string({lcd->cell(0), lcd->cell(1), lcd->cell(2)}), "127");
    EXPECT_NE(gui.isDirty(), 0);
}

}  // namespace
