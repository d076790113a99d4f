// A fake machine for the input pass: a clock that the pass's sleep
// advances, buttons the test holds and lets go, a pointer, an event queue
// and scripted random numbers.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "player/InputPlatform.h"
#include "tests/support/Q20Printing.h"

namespace testsupport {

using player::buttonNumber;
using player::ConsoleButton;
using player::InputEvent;
using player::InputPlatform;
using player::kConsoleButtonCount;

class FakePlatform : public InputPlatform {
public:
    static constexpr int kWidth = 320, kHeight = 240;

    std::uint32_t clock = 5000;  // ms; advanced by the pass's sleep only
    int buttons[kConsoleButtonCount] = {};
    std::deque<InputEvent> events;
    int mouseX = 160, mouseY = 120;
    std::vector<std::pair<int, int>> warps;  // every warp, as asked
    std::deque<int> randoms;                 // handed out in order

    std::uint32_t ticks() override { return clock; }
    void sampleButtons(int (&state)[kConsoleButtonCount]) override {
        for (int i = 0; i < kConsoleButtonCount; ++i) state[i] = buttons[i];
    }
    void sleepOneMillisecond() override { ++clock; }
    bool nextEvent(InputEvent* event) override {
        if (events.empty()) return false;
        *event = events.front();
        events.pop_front();
        return true;
    }
    void pointerPosition(int* x, int* y) override {
        *x = mouseX;
        *y = mouseY;
    }
    // Kept on the screen, and reported back as a motion event, as SDL does.
    void warpPointer(int x, int y) override {
        warps.emplace_back(x, y);
        mouseX = x < 0 ? 0 : (x >= kWidth ? kWidth - 1 : x);
        mouseY = y < 0 ? 0 : (y >= kHeight ? kHeight - 1 : y);
        events.push_back(motion(mouseX, mouseY));
    }
    int random() override {
        if (randoms.empty()) {
            ADD_FAILURE() << "the pass drew a random number the test did not script";
            return 0;
        }
        const int r = randoms.front();
        randoms.pop_front();
        return r;
    }

    void hold(ConsoleButton b) { buttons[buttonNumber(b)] = 1; }
    // Up, with the release event the button sends.
    void letGo(ConsoleButton b) {
        buttons[buttonNumber(b)] = 0;
        events.push_back(release(b));
    }
    // A user's mouse (or finger) moving the pointer.
    void moveMouse(int x, int y) {
        mouseX = x;
        mouseY = y;
        events.push_back(motion(x, y));
    }
    void mouseButton(bool down) {
        InputEvent e;
        e.type = down ? InputEvent::Type::PointerPress : InputEvent::Type::PointerRelease;
        e.button = 1;
        events.push_back(e);
    }

    static InputEvent motion(int x, int y) {
        InputEvent e;
        e.type = InputEvent::Type::PointerMotion;
        e.x = x;
        e.y = y;
        return e;
    }
    static InputEvent release(ConsoleButton b) {
        InputEvent e;
        e.type = InputEvent::Type::ButtonRelease;
        e.button = buttonNumber(b);
        return e;
    }
};

}  // namespace testsupport
