// One MIDI message as the rest of the program sees it, whether it came from
// a port (through MidiParser) or from a file (through MidiFile): a channel
// voice message with its channel and data bytes, or a real-time message
// (no channel, no data). Four bytes, so that it can be copied through the
// lock-free queue between a port's thread and the main thread.
#pragma once

#include <cstdint>

namespace midi {

enum class MessageKind : std::uint8_t {
    // Channel voice messages: channel and data1/data2 as sent.
    NoteOff,          // data1 key, data2 release velocity (0 for a note-on of velocity 0)
    NoteOn,           // data1 key, data2 velocity 1..127
    PolyPressure,     // data1 key, data2 pressure
    ControlChange,    // data1 controller, data2 value (channel mode messages too)
    ProgramChange,    // data1 program, data2 0
    ChannelPressure,  // data1 pressure, data2 0
    PitchBend,        // data1 low 7 bits, data2 high 7 bits; 0x2000 is the centre
    // Real-time messages: channel, data1 and data2 are 0.
    Clock,          // 0xF8, 24 per quarter note
    Start,          // 0xFA
    Continue,       // 0xFB
    Stop,           // 0xFC
    ActiveSensing,  // 0xFE: a sender that sends it once sends it at least every 300 ms
    Reset,          // 0xFF on a port (in a file the same byte starts a meta event)
};

struct MidiMessage {
    MessageKind kind = MessageKind::NoteOff;
    std::uint8_t channel = 0;  // 0 .. 15
    std::uint8_t data1 = 0;    // 0 .. 127
    std::uint8_t data2 = 0;    // 0 .. 127

    friend bool operator==(const MidiMessage&, const MidiMessage&) = default;
};

// Data bytes that follow a channel voice status byte (0x80 .. 0xEF): one for
// program change and channel pressure, two for the others.
constexpr int channelDataBytes(std::uint8_t status) {
    const int high = status >> 4;
    return (high == 0xC || high == 0xD) ? 1 : 2;
}

// The message a channel voice status and its data bytes make. A note-on of
// velocity 0 is a note-off by MIDI's own rule (senders use it to keep
// running status across note-offs), so it is delivered as one here, once,
// and no later stage needs to know.
constexpr MidiMessage channelMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    // By the status's high nibble less 8; the last entry (0xF0 .. 0xFF, not
    // a channel status) only keeps the index in range.
    constexpr MessageKind kinds[8] = {MessageKind::NoteOff,       MessageKind::NoteOn,
                                      MessageKind::PolyPressure,  MessageKind::ControlChange,
                                      MessageKind::ProgramChange, MessageKind::ChannelPressure,
                                      MessageKind::PitchBend,     MessageKind::NoteOff};
    MessageKind kind = kinds[(status >> 4) & 0x7];
    if (kind == MessageKind::NoteOn && data2 == 0) kind = MessageKind::NoteOff;
    return MidiMessage{kind, static_cast<std::uint8_t>(status & 0x0F), data1, data2};
}

}  // namespace midi
