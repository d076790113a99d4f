/*
 * Merges three sources into the one event stream the input pass reads: the page's pointers first,
 * then its on-screen buttons, then SDL's events with the mouse ones blanked.
 */
#include "shell/WebInputPlatform.h"

namespace shell {

bool WebInputPlatform::nextEvent(InputEvent* event) {
    if (pointers_.next(event)) return true;
    if (!screenButtons_.empty()) {
        const ScreenButton b = screenButtons_.front();
        screenButtons_.pop_front();
        *event = InputEvent();
        if (b.down) {
            keyboard().screenDown(b.button);
        } else {
            const int released = keyboard().screenUp(b.button);
            if (released >= 0) {
                event->type = InputEvent::Type::ButtonRelease;
                event->button = released;
            }
        }
        // True even when the event stays blank, as after a press or a negative screenUp: an entry
        // was taken, and false would mean none was left.
        return true;
    }
    if (!SdlInputPlatform::nextEvent(event)) return false;
    // The page hands its pointers over itself; anything of SDL's mouse that
    // still arrives would be a second pointer.
    switch (event->type) {
    case InputEvent::Type::PointerMotion:
    case InputEvent::Type::PointerPress:
    case InputEvent::Type::PointerRelease: *event = InputEvent(); break;
    default: break;
    }
    return true;
}

void WebInputPlatform::pointerPosition(int* x, int* y) {
    *x = pointers_.x();
    *y = pointers_.y();
}

void WebInputPlatform::warpPointer(int x, int y) {
    pointers_.warp(x, y);
    // Reports the place pointers_ holds after the warp, not the x and y asked for.
    if (padPointerMoved_ != nullptr) padPointerMoved_(pointers_.x(), pointers_.y());
}

}  // namespace shell
