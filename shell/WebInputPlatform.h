// The input pass's machine in a browser page: the desktop's SDL layer, with
// what emscripten's SDL 1.2 does not do for it. The page's frame loop paces
// the passes, so the 1 ms sleep (which cannot block a browser's main
// thread) does nothing; emscripten ignores SDL_WarpMouse, so a warp of the
// direction pad queues the motion event itself, reports the pointer where
// the warp put it until the mouse moves, and tells the page where it went,
// since a page cannot move the mouse's own pointer.
#pragma once

#include "shell/SdlInputPlatform.h"

namespace shell {

class WebInputPlatform : public SdlInputPlatform {
public:
    // padPointerMoved: called with the pointer's new place after each warp
    // (the page draws a pointer there); may be null.
    WebInputPlatform(int width, int height, void (*padPointerMoved)(int x, int y))
        : SdlInputPlatform(width, height),
          width_(width),
          height_(height),
          warpedX_(width / 2),
          warpedY_(height / 2),
          padPointerMoved_(padPointerMoved) {}

    void sleepOneMillisecond() override {}
    void pointerPosition(int* x, int* y) override;
    void warpPointer(int x, int y) override;

private:
    int width_, height_;
    // The pointer as the last warp left it (at first the centre, where the
    // desktop's start-up warps it), and the mouse's position then: while the
    // mouse stays there, the pointer is the warp's.
    int warpedX_, warpedY_;
    int mouseAtWarpX_ = -1, mouseAtWarpY_ = -1;
    void (*padPointerMoved_)(int x, int y);
};

}  // namespace shell
