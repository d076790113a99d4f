#include "shell/KeyboardButtons.h"

#include "player/ConsoleButtons.h"

namespace shell {

namespace {

// Arrow keys and the keypad's ring are the direction pad; "+" is usually
// typed with shift on the "=" key, so both stand for volume up.
constexpr KeyButton kKeyButtons[] = {
    {SDLK_UP, ButtonUp},          {SDLK_LEFT, ButtonLeft},       {SDLK_DOWN, ButtonDown},
    {SDLK_RIGHT, ButtonRight},    {SDLK_KP8, ButtonUp},          {SDLK_KP4, ButtonLeft},
    {SDLK_KP2, ButtonDown},       {SDLK_KP6, ButtonRight},       {SDLK_KP7, ButtonUpLeft},
    {SDLK_KP9, ButtonUpRight},    {SDLK_KP1, ButtonDownLeft},    {SDLK_KP3, ButtonDownRight},
    {SDLK_RETURN, ButtonStart},   {SDLK_BACKSPACE, ButtonSelect}, {SDLK_l, ButtonL},
    {SDLK_r, ButtonR},            {SDLK_a, ButtonA},             {SDLK_b, ButtonB},
    {SDLK_SPACE, ButtonB},        {SDLK_x, ButtonX},             {SDLK_y, ButtonY},
    {SDLK_PLUS, ButtonVolumeUp},  {SDLK_EQUALS, ButtonVolumeUp}, {SDLK_KP_PLUS, ButtonVolumeUp},
    {SDLK_MINUS, ButtonVolumeDown}, {SDLK_KP_MINUS, ButtonVolumeDown},
};

}  // namespace

std::span<const KeyButton> keyButtonTable() { return kKeyButtons; }

int consoleButtonForKey(SDLKey key) {
    for (const KeyButton& k : kKeyButtons)
        if (k.key == key) return k.button;
    return -1;
}

bool consoleButtonHeldOnKeyboard(const Uint8* keys, int button) {
    for (const KeyButton& k : kKeyButtons)
        if (k.button == button && keys[k.key] != 0) return true;
    return false;
}

void KeyboardButtons::keyDown(SDLKey key) {
    const int button = consoleButtonForKey(key);
    if (button < 0) return;
    down_[key] = 1;
    queue_.press(button);
}

int KeyboardButtons::keyUp(SDLKey key) {
    const int button = consoleButtonForKey(key);
    if (button < 0 || down_[key] == 0) return -1;
    down_[key] = 0;
    // B stays held while Space is down after "b" was let go.
    if (consoleButtonHeldOnKeyboard(down_, button)) return -1;
    queue_.release(button);
    return button;
}

}  // namespace shell
