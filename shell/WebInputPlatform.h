// The input pass's machine in a browser page: the desktop's SDL layer, with
// what emscripten's SDL 1.2 does not do for it. The page's frame loop paces
// the passes, so the 1 ms sleep (which cannot block a browser's main
// thread) does nothing; emscripten ignores SDL_WarpMouse, so a warp of the
// direction pad queues the motion event itself and tells the page where the
// pointer went, since a page cannot move the mouse's own pointer.
#pragma once

#include "shell/SdlInputPlatform.h"

class WebInputPlatform : public SdlInputPlatform {
public:
    // padPointerMoved: called with the pointer's new place after each warp
    // (the page draws a pointer there); may be null.
    WebInputPlatform(int width, int height, void (*padPointerMoved)(int x, int y))
        : SdlInputPlatform(width, height), width_(width), height_(height), padPointerMoved_(padPointerMoved) {}

    void sleepOneMillisecond() override {}
    void warpPointer(int x, int y) override;

private:
    int width_, height_;
    void (*padPointerMoved_)(int x, int y);
};
