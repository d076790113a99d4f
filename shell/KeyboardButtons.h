// A desktop keyboard standing in for the console's buttons, for machines
// whose joystick 0 is missing or lacks some of the 19 buttons.
#pragma once

#include <SDL.h>

// The ConsoleButton that key stands for, or -1 for a key that stands for none.
int consoleButtonForKey(SDLKey key);

// Whether any key standing for button is down in keys, the key-state array
// SDL_GetKeyState gives (indexed by SDLKey).
bool consoleButtonHeldOnKeyboard(const Uint8* keys, int button);
