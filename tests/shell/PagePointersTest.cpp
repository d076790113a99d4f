// The page's pointers (mouse, fingers, pens) as the panel's one pointer:
// a press lands where the pointer goes down, the first pointer down keeps
// the panel until it goes up, and the pad's warps and hovering go on from
// the last place. Without SDL: the events go through the input pass into a
// real panel.
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panel/SynthGUI.h"
#include "player/NotePlayer.h"
#include "shell/PagePointers.h"
#include "tests/player/FakePlatform.h"
#include "tests/shell/ShellTestSupport.h"

using panel::SynthGUI;
using player::InputEvent;
using player::NotePlayer;
using programs::NotePlayerSettings;
using shell::PagePointers;
using testsupport::FakePlatform;
using testsupport::TempDir;

namespace {

// The events a PagePointers hands on, one word each: "m10,20", "down", "up".
std::vector<std::string> drained(PagePointers& pointers) {
    std::vector<std::string> out;
    InputEvent e;
    while (pointers.next(&e)) {
        switch (e.type) {
        case InputEvent::Type::PointerMotion: out.push_back("m" + std::to_string(e.x) + "," + std::to_string(e.y)); break;
        case InputEvent::Type::PointerPress: out.push_back(e.button == 1 ? "down" : "down?"); break;
        case InputEvent::Type::PointerRelease: out.push_back(e.button == 1 ? "up" : "up?"); break;
        default: out.push_back("other"); break;
        }
    }
    return out;
}

TEST(PagePointers, TheFirstPointerDownWorksThePanelAndTheOthersAreIgnoredMeanwhile) {
    using Events = std::vector<std::string>;
    struct Step {
        char what;  // d down, m move, u up, c cancel
        int id, x, y;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Events events;
    } cases[] = {
        {"a tap: the press at its own place", {{'d', 7, 30, 40}, {'u', 7, 30, 40}}, {"m30,40", "down", "m30,40", "up"}},
        {"a drag", {{'d', 1, 10, 10}, {'m', 1, 12, 5}, {'u', 1, 14, 2}}, {"m10,10", "down", "m12,5", "m14,2", "up"}},
        {"a second finger while the first is down",
         {{'d', 1, 10, 10}, {'d', 2, 200, 100}, {'m', 2, 210, 90}, {'m', 1, 11, 9}, {'u', 2, 210, 90}, {'u', 1, 11, 9}},
         {"m10,10", "down", "m11,9", "m11,9", "up"}},
        {"the second finger after the first went up",
         {{'d', 1, 10, 10}, {'u', 1, 10, 10}, {'d', 2, 50, 60}, {'u', 2, 50, 60}},
         {"m10,10", "down", "m10,10", "up", "m50,60", "down", "m50,60", "up"}},
        {"hovering moves the pointer while nothing is down", {{'m', 1, 5, 6}, {'m', 3, 7, 8}}, {"m5,6", "m7,8"}},
        {"a cancel releases where the pointer was", {{'d', 4, 9, 9}, {'c', 4, 0, 0}}, {"m9,9", "down", "up"}},
        {"an up or cancel of a pointer never down", {{'u', 5, 1, 1}, {'c', 5, 0, 0}}, {}},
        {"kept on the screen", {{'d', 1, -5, 300}, {'m', 1, 400, -1}, {'u', 1, 319, 239}},
         {"m0,239", "down", "m319,0", "m319,239", "up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PagePointers pointers(320, 240);
        for (const Step& s : c.steps) {
            switch (s.what) {
            case 'd': pointers.down(s.id, s.x, s.y); break;
            case 'm': pointers.move(s.id, s.x, s.y); break;
            case 'u': pointers.up(s.id, s.x, s.y); break;
            case 'c': pointers.cancel(s.id); break;
            }
        }
        EXPECT_EQ(drained(pointers), c.events);
    }
}

TEST(PagePointers, ThePointerIsWhereTheLastEventTakenOrTheLastWarpLeftIt) {
    PagePointers pointers(320, 240);
    EXPECT_EQ(pointers.x(), 160);  // the centre, where start-up warps it
    EXPECT_EQ(pointers.y(), 120);
    pointers.move(1, 30, 40);
    EXPECT_EQ(pointers.x(), 160) << "not before the pass has taken the motion";
    drained(pointers);
    EXPECT_EQ(pointers.x(), 30);
    EXPECT_EQ(pointers.y(), 40);

    // A warp is there at once, as a desktop's, and its motion follows.
    pointers.warp(400, 50);
    EXPECT_EQ(pointers.x(), 319);
    EXPECT_EQ(pointers.y(), 50);
    EXPECT_EQ(drained(pointers), std::vector<std::string>{"m319,50"});
    EXPECT_EQ(pointers.x(), 319);
}

TEST(PagePointers, MotionsBeyondTheBoundAreDroppedButPressesAndReleasesAreNot) {
    PagePointers pointers(320, 240);
    pointers.down(1, 0, 0);
    for (std::size_t i = 0; i < PagePointers::kMostQueued + 10; ++i) pointers.move(1, static_cast<int>(i % 300), 0);
    pointers.up(1, 5, 5);
    const std::vector<std::string> events = drained(pointers);
    ASSERT_EQ(events.size(), PagePointers::kMostQueued + 2);
    EXPECT_EQ(events[1], "down");
    EXPECT_EQ(events.back(), "up");
    // A new press after the queue was taken finds room again.
    pointers.down(2, 8, 9);
    EXPECT_EQ(drained(pointers), (std::vector<std::string>{"m8,9", "down"}));
}

// The fake machine with the page's pointers in front of its own events.
class PagePlatform : public FakePlatform {
public:
    PagePointers pointers{kWidth, kHeight};
    bool nextEvent(InputEvent* event) override { return pointers.next(event) || FakePlatform::nextEvent(event); }
    void pointerPosition(int* x, int* y) override {
        *x = pointers.x();
        *y = pointers.y();
    }
    void warpPointer(int x, int y) override {
        warps.emplace_back(x, y);
        pointers.warp(x, y);
    }
};

// Panel controls by their top-left corners; knobs 16 x 16, buttons 16 x 8.
constexpr int kCutoff = 33, kCutoffX = 158 + 8, kCutoffY = 64 + 8;
constexpr int kWave1Button = 10, kWave1X = 8 + 8, kWave1Y = 38 + 4;
constexpr int kWave1SawLed = 11, kWave1TriangleLed = 12;

class PagePointersPanel : public ::testing::Test {
protected:
    PagePointersPanel() : panel(320, 240, &settings, dir.path().c_str()), player(&panel, panel.instrument(), settings, platform) {
        player.setStartValues();
        player.startTimers(platform.clock);
    }
    void pass() { ASSERT_EQ(player.pass(), 0); }
    int value(int id) { return panel.widgetById(id)->value(); }

    TempDir dir;
    NotePlayerSettings settings;
    SynthGUI panel;
    PagePlatform platform;
    NotePlayer player;
};

TEST_F(PagePointersPanel, AFingerTurnsTheKnobItTouchesWithNoMotionBeforeIt) {
    const int before = value(kCutoff);
    ASSERT_GE(before, 20);
    // The pointer rests far from the knob, as after a tap elsewhere.
    platform.pointers.move(1, 300, 10);
    pass();
    platform.pointers.down(9, kCutoffX, kCutoffY);
    pass();
    platform.pointers.move(9, kCutoffX, kCutoffY + 20);  // 20 down: 20 steps lower
    pass();
    EXPECT_EQ(value(kCutoff), before - 20);
    platform.pointers.up(9, kCutoffX, kCutoffY + 20);
    pass();
    platform.pointers.move(1, kCutoffX, kCutoffY + 40);  // hovering after the release turns nothing
    pass();
    EXPECT_EQ(value(kCutoff), before - 20);
}

TEST_F(PagePointersPanel, ATapPressesTheButtonItTouches) {
    ASSERT_EQ(value(kWave1SawLed), 1);
    platform.pointers.down(3, kWave1X, kWave1Y);
    platform.pointers.up(3, kWave1X, kWave1Y);
    pass();
    EXPECT_EQ(value(kWave1Button), 0) << "released again";
    EXPECT_EQ(value(kWave1SawLed), 0);
    EXPECT_EQ(value(kWave1TriangleLed), 1) << "the waveform stepped once";
}

TEST_F(PagePointersPanel, ASecondFingerNeitherGrabsNorTurnsWhileTheFirstHoldsAKnob) {
    const int before = value(kCutoff);
    platform.pointers.down(1, kCutoffX, kCutoffY);
    platform.pointers.move(1, kCutoffX, kCutoffY + 30);
    pass();
    ASSERT_EQ(value(kCutoff), before - 30);
    // The second finger taps the waveform button and drags across the panel.
    platform.pointers.down(2, kWave1X, kWave1Y);
    platform.pointers.move(2, kWave1X + 50, kWave1Y + 50);
    platform.pointers.up(2, kWave1X + 50, kWave1Y + 50);
    pass();
    EXPECT_EQ(value(kCutoff), before - 30);
    EXPECT_EQ(value(kWave1SawLed), 1) << "the second finger's tap pressed the waveform button";
    // The first finger goes on from where it was.
    platform.pointers.move(1, kCutoffX, kCutoffY + 25);
    pass();
    EXPECT_EQ(value(kCutoff), before - 25);
}

}  // namespace
