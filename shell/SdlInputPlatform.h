// The input pass's machine through SDL: SDL's clock, sleep, event queue and
// pointer, the buttons from joystick 0 or, without a full console joystick,
// from the keyboard, and the C library's random generator.
#pragma once

#include <SDL.h>

#include "shell/InputPlatform.h"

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

    // The pass's event for an SDL event. keys: SDL's key states, consulted
    // for key releases when the keyboard stands in for the buttons.
    static InputEvent translate(const SDL_Event& e, bool keyboardButtons, const Uint8* keys);

private:
    int width_, height_;
    SDL_Joystick* joystick_ = nullptr;
};
