// Hands MIDI messages from the thread that receives them (a port's
// callback) to the thread that plays them, without a lock: a ring of fixed
// capacity for exactly one producer and one consumer. Neither side ever
// waits or allocates after construction; a message that finds the ring full
// is dropped and counted, since a callback that blocked would stall the
// port's own thread. Each message carries the time it arrived, on whatever
// clock the producer keeps (the programs: the monotonic clock's
// nanoseconds), for the consumer to place it by.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/MidiMessage.h"

namespace midi {

class MidiQueue {
public:
    // Room for at least capacity messages (rounded up to a power of two, at
    // least 2), allocated here once.
    explicit MidiQueue(std::size_t capacity);
    MidiQueue(const MidiQueue&) = delete;
    MidiQueue& operator=(const MidiQueue&) = delete;

    // Producer thread only. False when the ring is full: the message is
    // dropped and drops() counts it.
    bool push(const MidiMessage& message, std::int64_t arrival = 0);

    // Consumer thread only. False when the ring is empty; arrival, when not
    // null, gets the message's time.
    bool pop(MidiMessage& message, std::int64_t* arrival = nullptr);

    std::size_t capacity() const { return slots_.size(); }
    // Messages push has dropped so far; may be read from either thread.
    std::uint32_t drops() const { return drops_.load(std::memory_order_relaxed); }

private:
    struct Slot {
        MidiMessage message;
        std::int64_t arrival;
    };
    std::vector<Slot> slots_;
    std::size_t mask_;  // slots_.size() - 1
    // Counts of messages ever pushed and popped; they wrap around together,
    // and since the capacity divides 2^N their difference stays the number
    // held. Each is written by one side only, on lines of their own so that
    // the two sides do not contend for one cache line.
    alignas(64) std::atomic<std::size_t> pushed_{0};  // written by the producer
    alignas(64) std::atomic<std::size_t> popped_{0};  // written by the consumer
    std::atomic<std::uint32_t> drops_{0};             // written by the producer
};

}  // namespace midi
