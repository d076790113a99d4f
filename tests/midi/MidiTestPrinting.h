// How GoogleTest prints a MIDI message in a failure: kind, channel, data.
#pragma once

#include <ostream>

#include "midi/MidiMessage.h"

namespace midi {

// Gives failed comparisons readable text in place of raw bytes. GoogleTest finds PrintTo by
// argument-dependent lookup, so it has to stay in the message type's namespace.
inline const char* kindName(MessageKind kind) {
    switch (kind) {
        case MessageKind::NoteOff: return "NoteOff";
        case MessageKind::NoteOn: return "NoteOn";
        case MessageKind::PolyPressure: return "PolyPressure";
        case MessageKind::ControlChange: return "ControlChange";
        case MessageKind::ProgramChange: return "ProgramChange";
        case MessageKind::ChannelPressure: return "ChannelPressure";
        case MessageKind::PitchBend: return "PitchBend";
        case MessageKind::Clock: return "Clock";
        case MessageKind::Start: return "Start";
        case MessageKind::Continue: return "Continue";
        case MessageKind::Stop: return "Stop";
        case MessageKind::ActiveSensing: return "ActiveSensing";
        case MessageKind::Reset: return "Reset";
    }
    // Reached by a value that matches no enumerator above.
    return "?";
}

// The int conversions make the fields print as numbers; a std::uint8_t would be streamed as a
// character.
inline void PrintTo(const MidiMessage& m, std::ostream* os) {
    *os << kindName(m.kind) << "(ch " << int{m.channel} << ", " << int{m.data1} << ", " << int{m.data2} << ")";
}

}  // namespace midi
