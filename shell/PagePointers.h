// The pointers of a web page (mouse, fingers, pens, each with the page's
// pointer id) as the one pointer the panel has: the first pointer to go down
// on the screen works the panel until it goes up, and the others that go
// down meanwhile are ignored, so that a finger holding a key of the page's
// keyboard, or a palm, never pulls a knob that another finger turns. Each
// press arrives with its place: a finger goes down where it touches, not
// where the last motion left the pointer. Without SDL.
#pragma once

#include <cstddef>
#include <deque>

#include "player/InputPlatform.h"

namespace shell {

using player::InputEvent;

class PagePointers {
public:
    // Motions queued beyond this many are dropped (presses and releases
    // never are); the passes take every event at least once a frame, so
    // only a stalled page gets near it.
    static constexpr std::size_t kMostQueued = 4096;

    // width, height: the screen, in whose pixels positions are kept.
    PagePointers(int width, int height) : width_(width), height_(height), x_(width / 2), y_(height / 2) {}

    // Page pointer `id` went down, moved, went up, or was taken away by the
    // browser (cancel), at screen pixel x, y (kept on the screen). A move of
    // a pointer that is not down (a mouse or a pen hovering) moves the
    // panel's pointer while no other pointer is down.
    void down(int id, int x, int y);
    void move(int id, int x, int y);
    void up(int id, int x, int y);
    void cancel(int id);
    // Where the direction pad has put the pointer: the motion a desktop's
    // warp makes, taken by the next pass.
    void warp(int x, int y);

    // The next event for the input pass, or false when none is queued.
    bool next(InputEvent* event);

    // The pointer as the events taken so far and the last warp leave it.
    int x() const { return x_; }
    int y() const { return y_; }
    // Whether a page pointer works the panel, and which.
    bool held() const { return held_; }
    int holder() const { return holder_; }

private:
    void queueMotion(int x, int y);
    void queueButton(InputEvent::Type type);
    int onScreen(int v, int size) const { return v < 0 ? 0 : (v >= size ? size - 1 : v); }

    int width_, height_;
    int x_, y_;  // screen pixels
    bool held_ = false;
    int holder_ = 0;  // the page's id of the pointer that is down, while held_
    std::deque<InputEvent> queue_;
    std::size_t motions_ = 0;  // of queue_
};

}  // namespace shell
