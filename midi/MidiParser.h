// Turns the bytes of a MIDI port, as they arrive, into whole messages.
//
// What is delivered: channel voice messages (with running status, a
// note-on of velocity 0 as a note-off) and the real-time messages clock,
// start, continue, stop, active sensing and reset. The last two are
// delivered rather than dropped because what they ask for (silence when
// sensing stops, everything back to its start on reset) belongs to the
// layer that knows the notes. The undefined real-time bytes 0xF9 and 0xFD
// are ignored.
//
// What is consumed and not delivered: system exclusive (0xF0 up to 0xF7, or
// up to any other status byte that ends it early), the system common
// messages (MTC quarter frame, song position, song select, tune request,
// and the undefined 0xF4 and 0xF5) with their data bytes, data bytes with no
// status to belong to, and a message cut short by a new status byte.
//
// Real-time bytes may come between any two bytes, even inside a message or
// a system exclusive; they are delivered at once and leave the message being
// assembled as it was. System common and system exclusive clear running
// status, as MIDI specifies; real-time bytes do not.
#pragma once

#include <cstddef>
#include <cstdint>

#include "midi/MidiMessage.h"

namespace midi {

class MidiParser {
public:
    // Takes the next byte of the stream. True when it completes a message,
    // which is then in out (otherwise out is left as it was). A byte
    // completes at most one message.
    bool feed(std::uint8_t byte, MidiMessage& out);

    // Takes size bytes, calling deliver(const MidiMessage&) for each message
    // they complete, in order.
    template <typename Deliver>
    void feed(const std::uint8_t* bytes, std::size_t size, Deliver&& deliver) {
        MidiMessage message;
        for (std::size_t i = 0; i < size; ++i) {
            if (feed(bytes[i], message)) deliver(message);
        }
    }

    // Forgets a message part way and the running status, as after the port
    // was reopened.
    void reset() { *this = MidiParser(); }

private:
    std::uint8_t status_ = 0;        // running status (0x80 .. 0xEF), or 0 for none
    std::uint8_t data1_ = 0;         // the first data byte, when one has come
    std::uint8_t dataCount_ = 0;     // data bytes of the current message so far
    std::uint8_t commonLeft_ = 0;    // data bytes of a system common message still to skip
    bool inSystemExclusive_ = false; // skipping bytes up to the next status byte
};

}  // namespace midi
