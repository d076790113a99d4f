// The byte-stream parser: one table of byte sequences and the messages they
// must give, each fed whole and split in two at every point (the parser
// keeps its state between calls, as bytes arrive from a port in pieces).
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "midi/MidiParser.h"
#include "tests/midi/MidiTestPrinting.h"

namespace {

using midi::MessageKind;
using midi::MidiMessage;
using midi::MidiParser;

// Compares what MidiParser delivers with literal message lists. The helpers build the expected
// values, the table pairs them with input bytes, and parse turns the callback's deliveries into a
// vector that EXPECT_EQ can compare. Because parse takes the parser by reference, two calls on one
// object continue a single stream, while a new object starts with no status. The last test covers
// reset, which no table row reaches.
MidiMessage msg(MessageKind kind, int channel, int data1, int data2) {
    return MidiMessage{kind, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(data1),
                       static_cast<std::uint8_t>(data2)};
}
// A real-time message is a single status byte with no channel or data, so those fields are
// expected as zero.
MidiMessage realTime(MessageKind kind) { return msg(kind, 0, 0, 0); }

struct ParserCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // Empty when the bytes must give no message.
    std::vector<MidiMessage> expected;
};

// Channels count from 0: 0x91 is a note-on for channel 1. Kinds with one data byte expect data2 to
// be 0, and pitch bend keeps its two bytes in arrival order, so 0xE6 0x00 0x40 gives 0 and 64.
// Where running status must be cleared, the row goes on with two data bytes such as 0x3E 0x64,
// which would give an extra note if the old status survived.
const ParserCase kParserCases[] = {
    {"running status keeps the note-on status",
     {0x90, 0x3C, 0x64, 0x3E, 0x50},
     {msg(MessageKind::NoteOn, 0, 60, 100), msg(MessageKind::NoteOn, 0, 62, 80)}},
    {"note-on of velocity 0 is a note-off, under running status too",
     {0x91, 0x3C, 0x64, 0x3C, 0x00, 0x91, 0x3E, 0x00},
     {msg(MessageKind::NoteOn, 1, 60, 100), msg(MessageKind::NoteOff, 1, 60, 0),
      msg(MessageKind::NoteOff, 1, 62, 0)}},
    {"note-off keeps its release velocity",
     {0x8F, 0x40, 0x20},
     {msg(MessageKind::NoteOff, 15, 64, 32)}},
    {"every channel voice kind, with the channel",
     {0xA2, 0x3C, 0x10, 0xB3, 0x07, 0x64, 0xC4, 0x05, 0xD5, 0x40, 0xE6, 0x00, 0x40},
     {msg(MessageKind::PolyPressure, 2, 60, 16), msg(MessageKind::ControlChange, 3, 7, 100),
      msg(MessageKind::ProgramChange, 4, 5, 0), msg(MessageKind::ChannelPressure, 5, 64, 0),
      msg(MessageKind::PitchBend, 6, 0, 64)}},
    {"running status with one data byte",
     {0xC5, 0x01, 0x02, 0x03},
     {msg(MessageKind::ProgramChange, 5, 1, 0), msg(MessageKind::ProgramChange, 5, 2, 0),
      msg(MessageKind::ProgramChange, 5, 3, 0)}},
    {"clock bytes inside a note message are delivered at once",
     {0x90, 0xF8, 0x3C, 0xF8, 0x64},
     {realTime(MessageKind::Clock), realTime(MessageKind::Clock), msg(MessageKind::NoteOn, 0, 60, 100)}},
    {"a clock byte between messages keeps running status",
     {0x90, 0x3C, 0x64, 0xF8, 0x3E, 0x64},
     {msg(MessageKind::NoteOn, 0, 60, 100), realTime(MessageKind::Clock), msg(MessageKind::NoteOn, 0, 62, 100)}},
    {"real-time kinds; 0xF9 and 0xFD are undefined and ignored",
     {0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF},
     {realTime(MessageKind::Clock), realTime(MessageKind::Start), realTime(MessageKind::Continue),
      realTime(MessageKind::Stop), realTime(MessageKind::ActiveSensing), realTime(MessageKind::Reset)}},
    {"system exclusive is skipped and clears running status",
     {0x90, 0x3C, 0x64, 0xF0, 0x7E, 0x01, 0x3C, 0xF7, 0x3E, 0x64, 0x92, 0x3E, 0x64},
     {msg(MessageKind::NoteOn, 0, 60, 100), msg(MessageKind::NoteOn, 2, 62, 100)}},
    {"system exclusive ended by a status byte instead of 0xF7",
     {0xF0, 0x43, 0x10, 0x93, 0x3C, 0x64},
     {msg(MessageKind::NoteOn, 3, 60, 100)}},
    {"a clock inside system exclusive is delivered and the skipping goes on",
     {0xF0, 0x43, 0xF8, 0x10, 0x20, 0xF7},
     {realTime(MessageKind::Clock)}},
    {"a truncated message is dropped when a new status comes",
     {0x90, 0x3C, 0xB0, 0x07, 0x64},
     {msg(MessageKind::ControlChange, 0, 7, 100)}},
    {"a message cut off at the end gives nothing",
     {0x90, 0x3C},
     {}},
    {"stray data bytes before any status are ignored",
     {0x3C, 0x64, 0x00, 0x90, 0x3C, 0x64},
     {msg(MessageKind::NoteOn, 0, 60, 100)}},
    {"song position consumes two data bytes and clears running status",
     {0x90, 0x3C, 0x64, 0xF2, 0x10, 0x20, 0x3E, 0x64},
     {msg(MessageKind::NoteOn, 0, 60, 100)}},
    {"quarter frame and song select consume one data byte each",
     {0xF1, 0x35, 0x90, 0x3C, 0x64, 0xF3, 0x02, 0x90, 0x3E, 0x64},
     {msg(MessageKind::NoteOn, 0, 60, 100), msg(MessageKind::NoteOn, 0, 62, 100)}},
    {"tune request takes no data and clears running status",
     {0x90, 0x3C, 0x64, 0xF6, 0x3E, 0x64},
     {msg(MessageKind::NoteOn, 0, 60, 100)}},
    {"a clock inside song position leaves its data bytes consumed",
     {0xF2, 0x01, 0xF8, 0x02, 0x3C, 0x64},
     {realTime(MessageKind::Clock)}},
    {"a stray end of exclusive clears running status",
     {0x90, 0x3C, 0x64, 0xF7, 0x3E, 0x64},
     {msg(MessageKind::NoteOn, 0, 60, 100)}},
};

// Returns just the messages completed during this call. With 0x90 0x3C in one call and 0x64 0x3E
// 0x50 in the next, the first result is empty and the second holds both notes.
std::vector<MidiMessage> parse(MidiParser& parser, const std::uint8_t* bytes, std::size_t size) {
    std::vector<MidiMessage> messages;
    // The lambda borrows the local vector, so messages have to be delivered before feed returns.
    parser.feed(bytes, size, [&](const MidiMessage& m) { messages.push_back(m); });
    return messages;
}

TEST(MidiParser, ByteSequencesGiveTheirMessages) {
    for (const ParserCase& c : kParserCases) {
        SCOPED_TRACE(c.name);
        MidiParser whole;
        EXPECT_EQ(parse(whole, c.bytes.data(), c.bytes.size()), c.expected);
        // Both pieces are non-empty: five bytes are split after 1, 2, 3 and 4.
        for (std::size_t split = 1; split < c.bytes.size(); ++split) {
            SCOPED_TRACE("split after byte " + std::to_string(split));
            // A new parser for each split, since a status left from the previous one would turn
            // stray data bytes into notes.
            MidiParser parser;
            std::vector<MidiMessage> messages = parse(parser, c.bytes.data(), split);
            // Must follow the first call in a statement of its own, because the second piece
            // relies on the state the first one left.
            const std::vector<MidiMessage> rest = parse(parser, c.bytes.data() + split, c.bytes.size() - split);
            messages.insert(messages.end(), rest.begin(), rest.end());
            EXPECT_EQ(messages, c.expected);
        }
    }
}

TEST(MidiParser, ResetForgetsRunningStatusAndAPartMessage) {
    MidiParser parser;
    // One complete note, then 0x3E as the first half of another under running status.
    const std::uint8_t before[] = {0x90, 0x3C, 0x64, 0x3E};
    EXPECT_EQ(parse(parser, before, sizeof before).size(), 1u);
    parser.reset();
    // If the part message survived the reset, 0x64 would complete note 62; if just the status
    // survived, 0x64 0x3E would form a note.
    const std::uint8_t after[] = {0x64, 0x3E, 0x64};
    EXPECT_TRUE(parse(parser, after, sizeof after).empty());
}

}  // namespace
