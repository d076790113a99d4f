#include "shell/PagePointers.h"

namespace shell {

void PagePointers::down(int id, int x, int y) {
    if (held_) return;
    held_ = true;
    holder_ = id;
    // The panel presses where the pointer is, so it goes there first.
    queueMotion(x, y);
    queueButton(InputEvent::Type::PointerPress);
}

void PagePointers::move(int id, int x, int y) {
    if (held_ && id != holder_) return;
    queueMotion(x, y);
}

void PagePointers::up(int id, int x, int y) {
    if (!held_ || id != holder_) return;
    queueMotion(x, y);
    queueButton(InputEvent::Type::PointerRelease);
    held_ = false;
}

void PagePointers::cancel(int id) {
    // Where it was last seen: a browser that takes a pointer away says
    // nothing of where.
    if (!held_ || id != holder_) return;
    queueButton(InputEvent::Type::PointerRelease);
    held_ = false;
}

void PagePointers::warp(int x, int y) {
    queueMotion(x, y);
    // A desktop's pointer is where a warp puts it at once, before its
    // motion event is read.
    x_ = onScreen(x, width_);
    y_ = onScreen(y, height_);
}

bool PagePointers::next(InputEvent* event) {
    if (queue_.empty()) return false;
    *event = queue_.front();
    queue_.pop_front();
    if (event->type == InputEvent::Type::PointerMotion) {
        --motions_;
        x_ = event->x;
        y_ = event->y;
    }
    return true;
}

void PagePointers::queueMotion(int x, int y) {
    if (motions_ >= kMostQueued) return;
    InputEvent e;
    e.type = InputEvent::Type::PointerMotion;
    e.x = onScreen(x, width_);
    e.y = onScreen(y, height_);
    queue_.push_back(e);
    ++motions_;
}

void PagePointers::queueButton(InputEvent::Type type) {
    InputEvent e;
    e.type = type;
    e.button = 1;  // the left button, the only one the panel takes
    queue_.push_back(e);
}

}  // namespace shell
