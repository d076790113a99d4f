// The input pass's machine through SDL: SDL's clock, sleep, event queue and
// pointer, the buttons from joystick 0 or, without a full console joystick,
// from the keyboard, and the C library's random generator. On the desktop
// (SYNTH_DESKTOP) the screen may show the panel scaled and framed
// (shell::ScreenLayout): the pointer's positions are mapped to panel pixels
// and back, and the events that ask the window to close or to switch to or
// from full screen are kept for the shell.
#pragma once

#include <SDL.h>

#include "player/InputPlatform.h"
#include "shell/KeyboardButtons.h"
#include "shell/ScreenLayout.h"

namespace shell {

using player::InputEvent;
using player::InputPlatform;
using player::kConsoleButtonCount;

class SdlInputPlatform : public InputPlatform {
public:
    // width, height: the screen, on which warps are kept.
    SdlInputPlatform(int width, int height) : width_(width), height_(height) {}

    // joystick: the console's buttons; null means the keyboard stands in.
    void useJoystick(SDL_Joystick* joystick) { joystick_ = joystick; }
    bool usesKeyboard() const { return joystick_ == nullptr; }

    // Where the panel is on the screen; positions are the panel's pixels
    // on both sides of it.
    void useLayout(const shell::ScreenLayout& layout) { layout_ = layout; }
    const shell::ScreenLayout& layout() const { return layout_; }

    // What an event asks of the program's window on the desktop; None on
    // the console, where the window (the screen) stays as it is.
    enum class WindowRequest {
        None,
        Quit,              // the window closed, or SIGINT or SIGTERM (SDL's quit event)
        ToggleFullScreen,  // F11, or Alt with Return (which then is not START)
    };
    static WindowRequest windowRequest(const SDL_Event& e);
    // Whether an event read so far asked to quit, or to switch the screen
    // (taken: the next call says false until another one asks).
    bool quitRequested() const { return quitRequested_; }
    bool takeFullScreenToggle() {
        const bool asked = toggleRequested_;
        toggleRequested_ = false;
        return asked;
    }

    std::uint32_t ticks() override;
    void sampleButtons(int (&state)[kConsoleButtonCount]) override;
    void sleepOneMillisecond() override;
    bool nextEvent(InputEvent* event) override;
    void pointerPosition(int* x, int* y) override;
    void warpPointer(int x, int y) override;
    int random() override;

    // The pass's event for an SDL event. keyboard: the buttons the keyboard
    // plays, which key events change; null when a console joystick plays
    // them, and key events are ignored. layout: where the panel is on the
    // screen, for the pointer's positions. An event that asks something of
    // the window (windowRequest) is no button's.
    static InputEvent translate(const SDL_Event& e, KeyboardButtons* keyboard,
                                const shell::ScreenLayout& layout = shell::ScreenLayout());

protected:
    // The buttons the keyboard plays (and the browser page's own buttons).
    KeyboardButtons& keyboard() { return keyboard_; }

private:
    int width_, height_;
    SDL_Joystick* joystick_ = nullptr;
    KeyboardButtons keyboard_;
    shell::ScreenLayout layout_;
    bool quitRequested_ = false;
    bool toggleRequested_ = false;
};

}  // namespace shell
