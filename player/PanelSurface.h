// What the note player needs of a panel: the pointer operations it hands
// the pad and the mouse to, the time for the LCD's messages and the LCD for
// its own values. The synth panel implements it; a player with no panel (the
// offline renderer playing MIDI) has none.
#pragma once

#include <cstdint>

namespace player {

class PanelSurface {
public:
    virtual ~PanelSurface() = default;

    // As the panel toolkit's operations of the same names.
    virtual int pointerMove(int x, int y) = 0;
    virtual int pointerDown() = 0;
    virtual int pointerUp() = 0;
    virtual int nudgeAtPointer(int delta) = 0;
    virtual int clickableAtPointer() = 0;
    // The millisecond clock, once a pass.
    virtual void tick(std::uint32_t nowMs) = 0;
    // One of the player's values on the LCD.
    virtual void showNumber(int value) = 0;
};

}  // namespace player
