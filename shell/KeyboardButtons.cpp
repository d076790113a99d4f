/*
 * Maps keys to console buttons through one table and merges the keys and the on-screen controls
 * into a single held state per button. down_ records keys and screen_ records on-screen buttons; a
 * release reaches queue_ only when neither source holds the button any longer. Presses and
 * releases go into the queue as the events are read, and sample() hands them on.
 */
#include "shell/KeyboardButtons.h"

#include "player/ConsoleButtons.h"

using player::buttonNumber;

namespace shell {

namespace {

// Arrow keys and the keypad's ring are the direction pad; "+" is usually
// typed with shift on the "=" key, so both stand for volume up.
constexpr KeyButton kKeyButtons[] = {
    {SDLK_UP, ConsoleButton::Up}, {SDLK_LEFT, ConsoleButton::Left}, {SDLK_DOWN, ConsoleButton::Down},
    {SDLK_RIGHT, ConsoleButton::Right}, {SDLK_KP8, ConsoleButton::Up}, {SDLK_KP4, ConsoleButton::Left},
    {SDLK_KP2, ConsoleButton::Down}, {SDLK_KP6, ConsoleButton::Right}, {SDLK_KP7, ConsoleButton::UpLeft},
    {SDLK_KP9, ConsoleButton::UpRight}, {SDLK_KP1, ConsoleButton::DownLeft}, {SDLK_KP3, ConsoleButton::DownRight},
    {SDLK_RETURN, ConsoleButton::Start}, {SDLK_BACKSPACE, ConsoleButton::Select}, {SDLK_l, ConsoleButton::L},
    {SDLK_r, ConsoleButton::R}, {SDLK_a, ConsoleButton::A}, {SDLK_b, ConsoleButton::B},
    {SDLK_SPACE, ConsoleButton::B}, {SDLK_x, ConsoleButton::X}, {SDLK_y, ConsoleButton::Y},
    {SDLK_PLUS, ConsoleButton::VolumeUp}, {SDLK_EQUALS, ConsoleButton::VolumeUp}, {SDLK_KP_PLUS, ConsoleButton::VolumeUp},
    {SDLK_MINUS, ConsoleButton::VolumeDown}, {SDLK_KP_MINUS, ConsoleButton::VolumeDown},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const KeyButton> keyButtonTable() { return kKeyButtons; }

int consoleButtonForKey(SDLKey key) {
    for (const KeyButton& k : kKeyButtons)
        if (k.key == key) return buttonNumber(k.button);
    return -1;
}

bool consoleButtonHeldOnKeyboard(const Uint8* keys, int button) {
    for (const KeyButton& k : kKeyButtons)
        if (buttonNumber(k.button) == button && keys[k.key] != 0) return true;
    return false;
}

// Keys outside the table return before down_ is touched, so only table keys ever index it.
void KeyboardButtons::keyDown(SDLKey key) {
    const int button = consoleButtonForKey(key);
    if (button < 0) return;
    down_[key] = 1;
    queue_.press(button);
}

int KeyboardButtons::keyUp(SDLKey key) {
    const int button = consoleButtonForKey(key);
    if (button < 0 || down_[key] == 0) return -1;
    // Cleared before the check below, or this key would itself count as still holding the button.
    down_[key] = 0;
    // B stays held while Space is down after "b" was let go.
    if (consoleButtonHeldOnKeyboard(down_, button) || screen_[button]) return -1;
    queue_.release(button);
    return button;
}

void KeyboardButtons::screenDown(int button) {
    // The range test comes first, as it guards the index into screen_.
    if (button < 0 || button >= kConsoleButtonCount || screen_[button]) return;
    screen_[button] = true;
    queue_.press(button);
}

// The mirror of keyUp. With the on-screen B and the "b" key both down, letting go on screen
// returns -1, and the later keyUp of "b" releases B and returns its number.
int KeyboardButtons::screenUp(int button) {
    if (button < 0 || button >= kConsoleButtonCount || !screen_[button]) return -1;
    screen_[button] = false;
    if (consoleButtonHeldOnKeyboard(down_, button)) return -1;
    queue_.release(button);
    return button;
}

}  // namespace shell
