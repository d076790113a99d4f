#include "shell/WebInputPlatform.h"

#include <cstring>

void WebInputPlatform::warpPointer(int x, int y) {
    const auto onScreen = [](int v, int size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); };
    x = onScreen(x, width_);
    y = onScreen(y, height_);
    // The event a desktop's warp makes; the mouse's own position (what
    // pointerPosition reports) stays where the mouse left it, so the pass
    // does not take its own warp for a move of the mouse.
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
    if (padPointerMoved_ != nullptr) padPointerMoved_(x, y);
}
