/*
 * Queues button changes in a ring and replays them into the sampled state, one pass at a time.
 */
#include "shell/ButtonQueue.h"

using player::kConsoleButtonCount;

namespace shell {

bool ButtonQueue::latest(int button) const {
    return button >= 0 && button < kConsoleButtonCount && latest_[button];
}

void ButtonQueue::change(int button, bool down) {
    if (button < 0 || button >= kConsoleButtonCount || latest_[button] == down) return;
    if (count_ == kCapacity) {
        // The oldest change goes into the sampled state before its place is reused, so its effect
        // is kept.
        sampled_[changes_[first_].button] = changes_[first_].down;
        first_ = (first_ + 1) % kCapacity;
        --count_;
    }
    changes_[(first_ + count_) % kCapacity] = {button, down};
    ++count_;
    latest_[button] = down;
}

void ButtonQueue::sample(int (&state)[kConsoleButtonCount]) {
    bool changed[kConsoleButtonCount] = {};
    // With press, release of one button queued, this call returns 1 and the next returns 0.
    while (count_ > 0 && !changed[changes_[first_].button]) {
        const Change& c = changes_[first_];
        sampled_[c.button] = c.down;
        changed[c.button] = true;
        first_ = (first_ + 1) % kCapacity;
        --count_;
    }
    for (int i = 0; i < kConsoleButtonCount; ++i) state[i] = sampled_[i] ? 1 : 0;
}

}  // namespace shell
