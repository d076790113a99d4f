// The MIDI messages of the host's runs waiting for their control step: each
// takes effect at the first control step that begins at or after its
// sample, which may lie in the next run. A ring of fixed size, filled and
// emptied on the audio thread only, so nothing is allocated or locked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "midi/MidiMessage.h"

namespace lv2 {

struct TimedMessage {
    std::int64_t sample = 0;  // since the instance was activated, at 44,100 Hz
    midi::MidiMessage message;
};

class TimedEventQueue {
public:
    // Room for every MIDI event a 96 KiB atom buffer can hold (24 bytes an
    // event at least), with the clock a fast transport makes besides.
    static constexpr std::size_t kCapacity = 4096;

    // False, and the message dropped, when the queue is full.
    bool push(const TimedMessage& m);
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    const TimedMessage& front() const { return ring_[head_]; }
    void pop();
    void clear() { head_ = count_ = 0; }

private:
    std::array<TimedMessage, kCapacity> ring_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

}  // namespace lv2
