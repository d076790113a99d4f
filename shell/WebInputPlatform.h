// The input pass's machine in a browser page: the desktop's SDL layer for
// the keys, with what emscripten's SDL 1.2 does not do for it. The page's
// frame loop paces the passes, so the 1 ms sleep (which cannot block a
// browser's main thread) does nothing. The pointer comes from the page's
// pointer events (mouse, touch and pen alike, each press at its own place;
// emscripten's SDL would press a finger where the mouse last was), not from
// SDL's mouse. emscripten ignores SDL_WarpMouse, so a warp of the direction
// pad queues its motion here and tells the page where it went, since a page
// cannot move the mouse's own pointer. The page's on-screen buttons hold
// console buttons as their keys do.
#pragma once

#include <deque>

#include "shell/PagePointers.h"
#include "shell/SdlInputPlatform.h"

namespace shell {

class WebInputPlatform : public SdlInputPlatform {
public:
    // padPointerMoved: called with the pointer's new place after each warp
    // (the page draws a pointer there); may be null.
    WebInputPlatform(int width, int height, void (*padPointerMoved)(int x, int y))
        : SdlInputPlatform(width, height), pointers_(width, height), padPointerMoved_(padPointerMoved) {}

    // The page's pointers, in screen pixels (PagePointers).
    PagePointers& pointers() { return pointers_; }
    // A console button held or let go by the page's own control; it reaches
    // the passes in order with the events, as a key does.
    void screenButton(int button, bool down) { screenButtons_.push_back({button, down}); }

    void sleepOneMillisecond() override {}
    bool nextEvent(InputEvent* event) override;
    void pointerPosition(int* x, int* y) override;
    void warpPointer(int x, int y) override;

private:
    struct ScreenButton {
        int button;
        bool down;
    };
    PagePointers pointers_;
    std::deque<ScreenButton> screenButtons_;
    void (*padPointerMoved_)(int x, int y);
};

}  // namespace shell
