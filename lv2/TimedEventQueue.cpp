/*
 * A fixed ring: messages enter behind the newest and leave from the oldest, both places wrapping
 * at kCapacity.
 */
#include "lv2/TimedEventQueue.h"

namespace lv2 {

bool TimedEventQueue::push(const TimedMessage& m) {
    if (count_ == kCapacity) return false;
    ring_[(head_ + count_) % kCapacity] = m;
    ++count_;
    return true;
}

void TimedEventQueue::pop() {
    if (count_ == 0) return;
    head_ = (head_ + 1) % kCapacity;
    --count_;
}

}  // namespace lv2
