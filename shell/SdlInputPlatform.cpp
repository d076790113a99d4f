#include "shell/SdlInputPlatform.h"

#include <cstdlib>

using player::InputEvent;
using player::kConsoleButtonCount;

namespace shell {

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
    switch (windowRequest(e)) {
    case WindowRequest::Quit: quitRequested_ = true; break;
    case WindowRequest::ToggleFullScreen: toggleRequested_ = true; break;
    case WindowRequest::None: break;
    }
    *event = translate(e, usesKeyboard() ? &keyboard_ : nullptr, layout_);
    return true;
}

SdlInputPlatform::WindowRequest SdlInputPlatform::windowRequest(const SDL_Event& e) {
#if SYNTH_DESKTOP
    if (e.type == SDL_QUIT) return WindowRequest::Quit;
    if (e.type == SDL_KEYDOWN &&
        (e.key.keysym.sym == SDLK_F11 || (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT) != 0)))
        return WindowRequest::ToggleFullScreen;
#else
    // The console's screen is all there is, and its only way out is
    // START + SELECT: SDL's quit event is ignored, Alt with Return is START.
    static_cast<void>(e);
#endif
    return WindowRequest::None;
}

InputEvent SdlInputPlatform::translate(const SDL_Event& e, KeyboardButtons* keyboard,
                                       const shell::ScreenLayout& layout) {
    InputEvent event;
    // Alt+Return's Return goes down without pressing START; its release,
    // of a key the keyboard never saw down, releases nothing either.
    if (windowRequest(e) != WindowRequest::None) return event;
    switch (e.type) {
    case SDL_MOUSEMOTION:
        event.type = InputEvent::Type::PointerMotion;
        event.x = layout.panelX(e.motion.x);
        event.y = layout.panelY(e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
        event.type = InputEvent::Type::PointerPress;
        event.button = e.button.button;
        break;
    case SDL_MOUSEBUTTONUP:
        event.type = InputEvent::Type::PointerRelease;
        event.button = e.button.button;
        break;
    case SDL_JOYBUTTONUP:
        event.type = InputEvent::Type::ButtonRelease;
        event.button = e.jbutton.button;
        break;
    case SDL_KEYDOWN:
        if (keyboard) keyboard->keyDown(e.key.keysym.sym);
        break;
    case SDL_KEYUP: {
        // The button is released when its last key goes up.
        const int button = keyboard ? keyboard->keyUp(e.key.keysym.sym) : -1;
        if (button >= 0) {
            event.type = InputEvent::Type::ButtonRelease;
            event.button = button;
        }
        break;
    }
    default: break;
    }
    return event;
}

void SdlInputPlatform::pointerPosition(int* x, int* y) {
    int screenX = 0, screenY = 0;
    SDL_GetMouseState(&screenX, &screenY);
    *x = layout_.panelX(screenX);
    *y = layout_.panelY(screenY);
}

void SdlInputPlatform::warpPointer(int x, int y) {
    // Not every video driver keeps a warp on the screen; this keeps it there,
    // as the pass relies on. The warp goes to the middle of the pixel's
    // square, which the motion event it makes maps back to the same pixel.
    const auto onScreen = [](int v, int size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); };
    SDL_WarpMouse(static_cast<Uint16>(layout_.screenX(onScreen(x, width_))),
                  static_cast<Uint16>(layout_.screenY(onScreen(y, height_))));
}

int SdlInputPlatform::random() { return std::rand(); }

}  // namespace shell
