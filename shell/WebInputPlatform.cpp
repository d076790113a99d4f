#include "shell/WebInputPlatform.h"

#include <cstring>

namespace shell {

void WebInputPlatform::pointerPosition(int* x, int* y) {
    int mouseX = 0, mouseY = 0;
    SDL_GetMouseState(&mouseX, &mouseY);
    if (mouseAtWarpX_ < 0) {
        // The first look: the mouse has not moved since the start-up's warp.
        mouseAtWarpX_ = mouseX;
        mouseAtWarpY_ = mouseY;
    }
    if (mouseX == mouseAtWarpX_ && mouseY == mouseAtWarpY_) {
        *x = warpedX_;
        *y = warpedY_;
    } else {
        *x = mouseX;
        *y = mouseY;
    }
}

void WebInputPlatform::warpPointer(int x, int y) {
    const auto onScreen = [](int v, int size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); };
    x = onScreen(x, width_);
    y = onScreen(y, height_);
    warpedX_ = x;
    warpedY_ = y;
    SDL_GetMouseState(&mouseAtWarpX_, &mouseAtWarpY_);
    // The event a desktop's warp makes.
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
    if (padPointerMoved_ != nullptr) padPointerMoved_(x, y);
}

}  // namespace shell
