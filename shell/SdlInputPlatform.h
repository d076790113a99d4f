// The input pass's machine through SDL: SDL's clock, sleep, event queue and
// pointer, the buttons from joystick 0 or, without a full console joystick,
// from the keyboard, and the C library's random generator.
#pragma once

#include <SDL.h>

#include "player/InputPlatform.h"
#include "shell/KeyboardButtons.h"

class SdlInputPlatform : public InputPlatform {
public:
    // width, height: the screen, on which warps are kept.
    SdlInputPlatform(int width, int height) : width_(width), height_(height) {}

    // joystick: the console's buttons; null means the keyboard stands in.
    void useJoystick(SDL_Joystick* joystick) { joystick_ = joystick; }
    bool usesKeyboard() const { return joystick_ == nullptr; }

    std::uint32_t ticks() override;
    void sampleButtons(int (&state)[kConsoleButtonCount]) override;
    void sleepOneMillisecond() override;
    bool nextEvent(InputEvent* event) override;
    void pointerPosition(int* x, int* y) override;
    void warpPointer(int x, int y) override;
    int random() override;

    // The pass's event for an SDL event. keyboard: the buttons the keyboard
    // plays, which key events change; null when a console joystick plays
    // them, and key events are ignored.
    static InputEvent translate(const SDL_Event& e, KeyboardButtons* keyboard);

private:
    int width_, height_;
    SDL_Joystick* joystick_ = nullptr;
    KeyboardButtons keyboard_;
};
