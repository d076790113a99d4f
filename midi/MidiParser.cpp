// The byte-stream MIDI parser: see MidiParser.h for what it delivers.
#include "midi/MidiParser.h"

namespace midi {

namespace {

// Data bytes after a system common status (0xF1 .. 0xF7). The undefined
// 0xF4 and 0xF5 and the end of exclusive take none.
int systemCommonDataBytes(std::uint8_t status) {
    switch (status) {
        case 0xF1: return 1;  // MTC quarter frame
        case 0xF2: return 2;  // song position pointer
        case 0xF3: return 1;  // song select
        default: return 0;
    }
}

}  // namespace

bool MidiParser::feed(std::uint8_t byte, MidiMessage& out) {
    if (byte >= 0xF8) {
        // Real-time: touches none of the state, so a message around it goes on.
        MessageKind kind;
        switch (byte) {
            case 0xF8: kind = MessageKind::Clock; break;
            case 0xFA: kind = MessageKind::Start; break;
            case 0xFB: kind = MessageKind::Continue; break;
            case 0xFC: kind = MessageKind::Stop; break;
            case 0xFE: kind = MessageKind::ActiveSensing; break;
            case 0xFF: kind = MessageKind::Reset; break;
            default: return false;  // 0xF9, 0xFD: undefined
        }
        out = MidiMessage{kind, 0, 0, 0};
        return true;
    }

    if (byte >= 0x80) {
        // Any other status byte ends a system exclusive and whatever message
        // was part way.
        inSystemExclusive_ = false;
        dataCount_ = 0;
        commonLeft_ = 0;
        if (byte < 0xF0) {
            status_ = byte;
            return false;
        }
        status_ = 0;
        if (byte == 0xF0) {
            inSystemExclusive_ = true;
        } else {
            commonLeft_ = static_cast<std::uint8_t>(systemCommonDataBytes(byte));
        }
        return false;
    }

    if (inSystemExclusive_) return false;
    if (commonLeft_ > 0) {
        --commonLeft_;
        return false;
    }
    if (status_ == 0) return false;  // stray: no status to belong to

    if (dataCount_ == 0 && channelDataBytes(status_) == 2) {
        data1_ = byte;
        dataCount_ = 1;
        return false;
    }
    // The last data byte: the message is whole, and the status stays for
    // running status.
    const bool twoBytes = dataCount_ == 1;
    out = channelMessage(status_, twoBytes ? data1_ : byte, twoBytes ? byte : 0);
    dataCount_ = 0;
    return true;
}

}  // namespace midi
