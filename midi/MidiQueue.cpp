// The single-producer single-consumer MIDI ring: see MidiQueue.h.
#include "midi/MidiQueue.h"

namespace midi {

namespace {

std::size_t powerOfTwoAtLeast(std::size_t n) {
    std::size_t size = 2;
    while (size < n) size *= 2;
    return size;
}

}  // namespace

MidiQueue::MidiQueue(std::size_t capacity) : slots_(powerOfTwoAtLeast(capacity)), mask_(slots_.size() - 1) {}

bool MidiQueue::push(const MidiMessage& message, std::int64_t arrival) {
    // Our own count needs no ordering; the consumer's is acquired so that
    // its reads of a slot are done before we write the slot again.
    const std::size_t pushed = pushed_.load(std::memory_order_relaxed);
    if (pushed - popped_.load(std::memory_order_acquire) == slots_.size()) {
        drops_.store(drops_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return false;
    }
    slots_[pushed & mask_] = Slot{message, arrival};
    // Released: the consumer that sees the new count sees the slot written.
    pushed_.store(pushed + 1, std::memory_order_release);
    return true;
}

bool MidiQueue::pop(MidiMessage& message, std::int64_t* arrival) {
    const std::size_t popped = popped_.load(std::memory_order_relaxed);
    if (popped == pushed_.load(std::memory_order_acquire)) return false;
    const Slot& slot = slots_[popped & mask_];
    message = slot.message;
    if (arrival != nullptr) *arrival = slot.arrival;
    // Released: the producer that sees the slot free sees our read done.
    popped_.store(popped + 1, std::memory_order_release);
    return true;
}

}  // namespace midi
