// A desktop keyboard standing in for the console's buttons, for machines
// whose joystick 0 is missing or lacks some of the 19 buttons.
#pragma once

#include <span>

#include <SDL.h>

#include "shell/ButtonQueue.h"

namespace shell {

using player::ConsoleButton;
using player::kConsoleButtonCount;

// A key and the ConsoleButton it stands for.
struct KeyButton {
    SDLKey key;
    ConsoleButton button;
};

// Every key that stands for a button; a button may have more than one.
std::span<const KeyButton> keyButtonTable();

// The ConsoleButton that key stands for, or -1 for a key that stands for none.
int consoleButtonForKey(SDLKey key);

// Whether any key standing for button is down in keys, an array of key
// states indexed by SDLKey (as SDL_GetKeyState gives one).
bool consoleButtonHeldOnKeyboard(const Uint8* keys, int button);

// The console's buttons as the keyboard's events make them, in the order the
// program reads the events, not as SDL's key states stand when it samples
// them (those already hold events still queued): a button is held while any
// of its keys is down, and each of its changes reaches the passes through a
// ButtonQueue.
class KeyboardButtons {
public:
    // A key went down or up. keyUp returns the button that this released
    // (the last of its keys went up), or -1. A key's repeated press, or the
    // release of a key never seen down, changes nothing.
    void keyDown(SDLKey key);
    int keyUp(SDLKey key);
    // A button of the page's own controls (a browser's on-screen B) went
    // down or up: the same button as its keys, held while it or any of its
    // keys is down. screenUp returns the button that this released, or -1;
    // like keys, a repeated press or an unmatched release changes nothing,
    // and so does a number that is no button.
    void screenDown(int button);
    int screenUp(int button);

    // The buttons for the next pass (ButtonQueue::sample).
    void sample(int (&state)[kConsoleButtonCount]) { queue_.sample(state); }

private:
    Uint8 down_[SDLK_LAST] = {};  // by SDLKey, from the events read so far
    bool screen_[kConsoleButtonCount] = {};  // by button: held by the page's control
    ButtonQueue queue_;
};

}  // namespace shell
