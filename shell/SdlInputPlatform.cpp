#include "shell/SdlInputPlatform.h"

#include <cstdlib>

std::uint32_t SdlInputPlatform::ticks() { return SDL_GetTicks(); }

void SdlInputPlatform::sampleButtons(int (&state)[kConsoleButtonCount]) {
    if (joystick_) {
        for (int i = 0; i < kConsoleButtonCount; ++i) state[i] = SDL_JoystickGetButton(joystick_, i) != 0 ? 1 : 0;
        return;
    }
    // A key held is its button held, as the events read so far have it.
    keyboard_.sample(state);
}

void SdlInputPlatform::sleepOneMillisecond() { SDL_Delay(1); }

bool SdlInputPlatform::nextEvent(InputEvent* event) {
    SDL_Event e;
    if (!SDL_PollEvent(&e)) return false;
    *event = translate(e, usesKeyboard() ? &keyboard_ : nullptr);
    return true;
}

InputEvent SdlInputPlatform::translate(const SDL_Event& e, KeyboardButtons* keyboard) {
    InputEvent event;
    switch (e.type) {
    case SDL_MOUSEMOTION:
        event.type = InputEvent::PointerMotion;
        event.x = e.motion.x;
        event.y = e.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
        event.type = InputEvent::PointerPress;
        event.button = e.button.button;
        break;
    case SDL_MOUSEBUTTONUP:
        event.type = InputEvent::PointerRelease;
        event.button = e.button.button;
        break;
    case SDL_JOYBUTTONUP:
        event.type = InputEvent::ButtonRelease;
        event.button = e.jbutton.button;
        break;
    case SDL_KEYDOWN:
        if (keyboard) keyboard->keyDown(e.key.keysym.sym);
        break;
    case SDL_KEYUP: {
        // The button is released when its last key goes up.
        const int button = keyboard ? keyboard->keyUp(e.key.keysym.sym) : -1;
        if (button >= 0) {
            event.type = InputEvent::ButtonRelease;
            event.button = button;
        }
        break;
    }
    default: break;
    }
    return event;
}

void SdlInputPlatform::pointerPosition(int* x, int* y) { SDL_GetMouseState(x, y); }

void SdlInputPlatform::warpPointer(int x, int y) {
    // Not every video driver keeps a warp on the screen; this keeps it there,
    // as the pass relies on.
    const auto onScreen = [](int v, int size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); };
    SDL_WarpMouse(static_cast<Uint16>(onScreen(x, width_)), static_cast<Uint16>(onScreen(y, height_)));
}

int SdlInputPlatform::random() { return std::rand(); }
