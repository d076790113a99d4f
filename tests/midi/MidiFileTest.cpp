// Reading Standard MIDI Files written by the tests themselves: event times
// in ticks and samples under tempo changes, the merge of tracks, running
// status, what is skipped, and damaged files, which must give an error with
// an offset inside the file and never read outside it.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "midi/MidiFile.h"
#include "tests/midi/MidiTestPrinting.h"
#include "tests/support/SmfBuilder.h"

namespace {

using midi::MessageKind;
using midi::MidiFile;
using midi::MidiFileEvent;
using midi::MidiMessage;
using Bytes = std::vector<std::uint8_t>;

using testsupport::chunk;
using testsupport::header;
using testsupport::smf;
using testsupport::Track;

// Reads a copy of exactly the given bytes, so that AddressSanitizer sees a
// read past their end.
bool readCopy(MidiFile& file, const Bytes& bytes) {
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    return file.read(copy.data(), copy.size());
}

MidiMessage noteOn(int channel, int key, int velocity) {
    return MidiMessage{MessageKind::NoteOn, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(key),
                       static_cast<std::uint8_t>(velocity)};
}
MidiMessage noteOff(int channel, int key, int velocity) {
    return MidiMessage{MessageKind::NoteOff, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(key),
                       static_cast<std::uint8_t>(velocity)};
}

std::vector<std::int64_t> samplesOf(const MidiFile& file) {
    std::vector<std::int64_t> samples;
    for (const MidiFileEvent& e : file.events()) samples.push_back(e.sample);
    return samples;
}
std::vector<std::int64_t> ticksOf(const MidiFile& file) {
    std::vector<std::int64_t> ticks;
    for (const MidiFileEvent& e : file.events()) ticks.push_back(e.tick);
    return ticks;
}

TEST(MidiFileTiming, TempoChangeHalfwayMovesLaterOnsets) {
    // 480 ticks per quarter; 500,000 us a quarter up to tick 960, then 400,000.
    //   tick  480: 0.5 s                          -> 22050
    //   tick  960: 1.0 s                          -> 44100
    //   tick  961: 1 s + 400000/480 us = 1.000833.. s -> 44136.75 -> 44136 (floor)
    //   tick 1440: 1 s + 0.4 s                    -> 61740
    //   end  1920: 1.8 s                          -> 79380
    MidiFile file;
    ASSERT_TRUE(readCopy(file, smf(0, 480,
                                   {Track()
                                        .event(0, {0x90, 60, 100})
                                        .event(480, {0x80, 60, 0})
                                        .tempo(480, 400000)
                                        .event(0, {0x90, 62, 100})
                                        .event(1, {0x90, 64, 100})
                                        .event(479, {0x80, 62, 0})
                                        .end(480)})))
        << file.error().message("test.mid");
    EXPECT_EQ(ticksOf(file), (std::vector<std::int64_t>{0, 480, 960, 961, 1440}));
    EXPECT_EQ(samplesOf(file), (std::vector<std::int64_t>{0, 22050, 44100, 44136, 61740}));
    EXPECT_EQ(file.endTick(), 1920);
    EXPECT_EQ(file.endSample(), 79380);
    EXPECT_EQ(file.format(), 0);
    EXPECT_EQ(file.ticksPerQuarter(), 480);
}

TEST(MidiFileTiming, ManyTempoChangesAddNoRoundingError) {
    // 11 ticks per quarter at 1 s a quarter: 4009.09.. samples a tick. The
    // same tempo is set again on every tick, so each tick starts a segment;
    // rounding at each segment's start would lose a sample by tick 11.
    //   tick 1 -> 4009, tick 5 -> 20045.45 -> 20045, tick 11 -> 44100 exactly.
    Track track;
    track.tempo(0, 1000000);
    for (int tick = 1; tick <= 10; ++tick) track.tempo(1, 1000000);
    MidiFile file;
    ASSERT_TRUE(readCopy(file, smf(1, 11,
                                   {track, Track()
                                               .event(1, {0x90, 60, 100})
                                               .event(4, {0x90, 61, 100})
                                               .event(6, {0x90, 62, 100})
                                               .end()})))
        << file.error().message("test.mid");
    EXPECT_EQ(samplesOf(file), (std::vector<std::int64_t>{4009, 20045, 44100}));
}

TEST(MidiFileTiming, TempoInTheFirstTrackTimesTheNotesOfTheSecond) {
    // 96 ticks per quarter; track 0: 250,000 us a quarter from tick 0,
    // 1,000,000 from tick 96.
    //   tick  48: 125,000 us              -> 5512.5 -> 5512
    //   tick  96: 250,000 us              -> 11025
    //   tick 144: 250,000 + 500,000 us    -> 33075
    //   end  200: 250,000 + 104/96 s = 4/3 s exactly -> 58800 (not 58799)
    MidiFile file;
    ASSERT_TRUE(readCopy(file, smf(1, 96,
                                   {Track().tempo(0, 250000).tempo(96, 1000000).end(96),
                                    Track()
                                        .event(48, {0x90, 60, 100})
                                        .event(48, {0x80, 60, 64})
                                        .event(48, {0x90, 62, 100})
                                        .end(56)})))
        << file.error().message("test.mid");
    EXPECT_EQ(samplesOf(file), (std::vector<std::int64_t>{5512, 11025, 33075}));
    EXPECT_EQ(file.endTick(), 200);  // the second track ends last
    EXPECT_EQ(file.endSample(), 58800);
    EXPECT_EQ(file.trackCount(), 2);
}

TEST(MidiFileTiming, TempoInALaterTrackAppliesToEarlierTracks) {
    // The notes are in track 0, the tempo (1 s a quarter from tick 10) in
    // track 1. 10 ticks per quarter: tick 10 at 0.5 s -> 22050, tick 15 at
    // 0.5 + 0.5 s -> 44100.
    MidiFile file;
    ASSERT_TRUE(readCopy(file, smf(1, 10,
                                   {Track().event(10, {0x90, 60, 100}).event(5, {0x80, 60, 0}).end(),
                                    Track().tempo(10, 1000000).end()})))
        << file.error().message("test.mid");
    EXPECT_EQ(samplesOf(file), (std::vector<std::int64_t>{22050, 44100}));
    EXPECT_EQ(file.sampleAt(20), 66150);
}

TEST(MidiFileEvents, TracksMergeByTickThenTrackThenFileOrder) {
    MidiFile file;
    ASSERT_TRUE(readCopy(file, smf(1, 96,
                                   {Track().event(0, {0x90, 60, 1}).event(10, {0x90, 61, 2}).end(),
                                    Track()
                                        .event(0, {0x91, 70, 3})
                                        .event(0, {0x91, 71, 4})
                                        .event(5, {0x91, 72, 5})
                                        .event(5, {0x81, 70, 6})
                                        .end()})))
        << file.error().message("test.mid");
    std::vector<MidiMessage> messages;
    std::vector<int> tracks;
    for (const MidiFileEvent& e : file.events()) {
        messages.push_back(e.message);
        tracks.push_back(e.track);
    }
    EXPECT_EQ(messages, (std::vector<MidiMessage>{noteOn(0, 60, 1), noteOn(1, 70, 3), noteOn(1, 71, 4),
                                                  noteOn(1, 72, 5), noteOn(0, 61, 2), noteOff(1, 70, 6)}));
    EXPECT_EQ(tracks, (std::vector<int>{0, 1, 1, 1, 0, 1}));
    EXPECT_EQ(ticksOf(file), (std::vector<std::int64_t>{0, 0, 0, 5, 10, 10}));
}

TEST(MidiFileEvents, RunningStatusAcrossMetaAndSystemExclusive) {
    // Running status, a velocity-0 note-on as a note-off, and the status
    // kept across a text meta and a system exclusive event, which are
    // skipped; the first track's name is kept; nothing after end-of-track.
    MidiFile file;
    ASSERT_TRUE(readCopy(file, smf(0, 96,
                                   {Track()
                                        .event(0, {0xFF, 0x03, 0x04, 'L', 'e', 'a', 'd'})
                                        .event(0, {0x92, 60, 100})
                                        .event(1, {62, 90})
                                        .event(1, {0xFF, 0x01, 0x02, 'h', 'i'})
                                        .event(1, {60, 0})
                                        .event(1, {0xF0, 0x03, 0x43, 0x10, 0xF7})
                                        .event(1, {0xC2, 5})
                                        .event(0, {6})
                                        .end(1)
                                        .event(0, {0x90, 1, 1})})))
        << file.error().message("test.mid");
    EXPECT_EQ(file.name(), "Lead");
    std::vector<MidiMessage> messages;
    for (const MidiFileEvent& e : file.events()) messages.push_back(e.message);
    EXPECT_EQ(messages, (std::vector<MidiMessage>{noteOn(2, 60, 100), noteOn(2, 62, 90), noteOff(2, 60, 0),
                                                  MidiMessage{MessageKind::ProgramChange, 2, 5, 0},
                                                  MidiMessage{MessageKind::ProgramChange, 2, 6, 0}}));
    EXPECT_EQ(file.endTick(), 6);
}

TEST(MidiFileEvents, UnknownChunksAreSkippedAndChunksAfterTheLastTrackNotRead) {
    Bytes bytes = header(0, 1, 96);
    chunk(bytes, "XFIH", {1, 2, 3, 4});
    chunk(bytes, "MTrk", Track().event(0, {0x90, 60, 100}).end().bytes());
    chunk(bytes, "MTrk", {0x00, 0x3C});  // damaged, but beyond the one track
    bytes.push_back(0x00);                // and a stray byte at the end
    MidiFile file;
    ASSERT_TRUE(readCopy(file, bytes)) << file.error().message("test.mid");
    ASSERT_EQ(file.events().size(), 1u);
    EXPECT_EQ(file.events()[0].message, noteOn(0, 60, 100));
}

TEST(MidiFileEvents, LongerHeaderAndTrackWithoutEndOfTrack) {
    // A header longer than 6 bytes is read up to its length; a track that
    // lacks end-of-track ends at its last event.
    Bytes bytes;
    chunk(bytes, "MThd", {0, 0, 0, 1, 0, 96, 0xAA, 0xBB});
    chunk(bytes, "MTrk", Track().event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0}).bytes());
    MidiFile file;
    ASSERT_TRUE(readCopy(file, bytes)) << file.error().message("test.mid");
    EXPECT_EQ(file.endTick(), 96);
    EXPECT_EQ(file.endSample(), 22050);
}

struct DamageCase {
    const char* name;
    Bytes bytes;
    std::size_t offset;
    std::string what;
};

Bytes withTrack(const Bytes& body, int format = 0, int tracks = 1, int division = 96) {
    Bytes out = header(format, tracks, division);
    chunk(out, "MTrk", body);
    return out;
}

Bytes truncated(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// The header is 14 bytes and a track's events start at 22.
const DamageCase kDamageCases[] = {
    {"empty file", {}, 0, "file ends inside the header chunk"},
    {"a track chunk first", Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 0}, 0,
     "file does not start with a header chunk (MThd)"},
    {"header cut short", truncated(header(0, 1, 96), 10), 10, "file ends inside the header chunk"},
    {"header chunk too short", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1, 0, 96}, 4,
     "header chunk of length 4, shorter than 6"},
    {"header length beyond the file", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 9, 0, 0, 0, 1, 0, 96}, 14,
     "file ends inside the header chunk"},
    {"format 2", withTrack(Track().end().bytes(), 2), 8, "format 2 (independent sequences) is not supported"},
    {"format 3", withTrack(Track().end().bytes(), 3), 8, "unknown format 3"},
    {"SMPTE division", withTrack(Track().end().bytes(), 0, 1, 0xE728), 12,
     "SMPTE time division is not supported, only ticks per quarter note"},
    {"zero division", withTrack(Track().end().bytes(), 0, 1, 0), 12, "time division of 0 ticks per quarter note"},
    {"no track chunk", header(1, 2, 96), 14, "file ends after 0 of 2 tracks"},
    {"second track missing", withTrack(Track().end().bytes(), 1, 2), 26, "file ends after 1 of 2 tracks"},
    {"file ends inside a chunk header", truncated(withTrack(Track().end().bytes()), 18), 14,
     "file ends inside a chunk header"},
    {"chunk length beyond the file", truncated(withTrack(Track().event(0, {0x90, 60, 100}).end().bytes()), 25), 18,
     "chunk length 8 goes past the end of the file (3 bytes left)"},
    {"a second header chunk", [] {
         Bytes b = header(0, 1, 96);
         chunk(b, "MThd", {0, 0, 0, 1, 0, 96});
         return b;
     }(),
     14, "a second header chunk"},
    {"running status with no status", withTrack({0x00, 0x3C, 0x64}), 23, "data byte 0x3C with no running status before it"},
    {"variable-length quantity of 5 bytes", withTrack({0x81, 0x81, 0x81, 0x81, 0x00, 0x90, 60, 100}), 22,
     "variable-length quantity longer than 4 bytes"},
    {"track ends inside a delta time", withTrack({0x00, 0x90, 60, 100, 0x81}), 26,
     "track ends inside a variable-length quantity"},
    {"track ends after a delta time", withTrack({0x00, 0x90, 60, 100, 0x10}), 27,
     "track ends after a delta time, before its event"},
    {"track ends inside a note", withTrack({0x00, 0x90, 60}), 23, "track ends inside a channel message"},
    {"track ends inside a running-status note", withTrack({0x00, 0x90, 60, 100, 0x00, 62}), 27,
     "track ends inside a channel message"},
    {"status byte inside a note", withTrack({0x00, 0x90, 60, 0x90, 0x00}), 25,
     "status byte 0x90 inside a channel message"},
    {"meta event cut short", withTrack({0x00, 0xFF}), 23, "track ends inside a meta event"},
    {"meta length beyond the track", withTrack({0x00, 0xFF, 0x01, 0x10, 'a'}), 23,
     "meta event of length 16 goes past the end of its track"},
    {"meta length cut short", withTrack({0x00, 0xFF, 0x01, 0x81}), 25,
     "track ends inside a variable-length quantity"},
    {"system exclusive beyond the track", withTrack({0x00, 0xF0, 0x05, 0x01, 0xF7}), 23,
     "system exclusive event of length 5 goes past the end of its track"},
    {"tempo of the wrong length", withTrack({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}), 23,
     "tempo event of length 2, not 3"},
    {"tempo of zero", withTrack({0x00, 0xFF, 0x51, 0x03, 0, 0, 0}), 23, "tempo of 0 microseconds per quarter note"},
    {"a real-time byte in a track", withTrack({0x00, 0xF8}), 23, "status byte 0xF8 is not allowed in a track"},
    {"an event beyond tick 2^32 - 1",
     withTrack(Track().event(0x0FFFFFFF, {0x90, 60, 1}).event(0x0FFFFFFF, {0x90, 60, 1})
                   .event(0x0FFFFFFF, {0x90, 60, 1}).event(0x0FFFFFFF, {0x90, 60, 1})
                   .event(0x0FFFFFFF, {0x90, 60, 1}).event(0x0FFFFFFF, {0x90, 60, 1})
                   .event(0x0FFFFFFF, {0x90, 60, 1}).event(0x0FFFFFFF, {0x90, 60, 1})
                   .event(0x0FFFFFFF, {0x90, 60, 1}).event(0x0FFFFFFF, {0x90, 60, 1})
                   .event(0x0FFFFFFF, {0x90, 60, 1}).event(0x0FFFFFFF, {0x90, 60, 1})
                   .event(0x0FFFFFFF, {0x90, 60, 1}).event(0x0FFFFFFF, {0x90, 60, 1})
                   .event(0x0FFFFFFF, {0x90, 60, 1}).event(0x0FFFFFFF, {0x90, 60, 1})
                   .event(0x0FFFFFFF, {0x90, 60, 1}).bytes()),
     22 + 16 * 7, "event later than tick 4294967295"},
};

TEST(MidiFileDamage, DamagedFilesGiveTheOffsetAndWhatIsWrong) {
    for (const DamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.name);
        MidiFile file;
        EXPECT_FALSE(readCopy(file, c.bytes));
        EXPECT_EQ(file.error().offset, c.offset);
        EXPECT_EQ(file.error().what, c.what);
        EXPECT_TRUE(file.events().empty());
    }
}

TEST(MidiFileDamage, ErrorMessageNamesFileAndOffset) {
    MidiFile file;
    ASSERT_FALSE(readCopy(file, withTrack(Track().end().bytes(), 0, 1, 0xE728)));
    EXPECT_EQ(file.error().message("songs/intro.mid"),
              "songs/intro.mid: offset 12: SMPTE time division is not supported, only ticks per quarter note");
}

TEST(MidiFileDamage, FileOverSixteenMiBIsRefused) {
    Bytes bytes = withTrack(Track().end().bytes());
    bytes.resize(MidiFile::kMaxFileSize + 1);
    MidiFile file;
    EXPECT_FALSE(file.read(bytes.data(), bytes.size()));
    EXPECT_EQ(file.error().offset, MidiFile::kMaxFileSize);
}

// A small file with something of everything: two tracks, tempo, running
// status, a multi-byte delta time, meta and system exclusive events.
Bytes sampleFile() {
    return smf(1, 480,
               {Track().event(0, {0xFF, 0x03, 0x02, 'A', 'B'}).tempo(0, 600000).tempo(300, 450000).end(200),
                Track()
                    .event(0, {0x90, 60, 100})
                    .event(200, {62, 90})
                    .event(0, {0xF0, 0x02, 0x01, 0xF7})
                    .event(1000, {0x80, 60, 0})
                    .event(0, {0xB0, 7, 100})
                    .event(20000, {0xE0, 0, 64})
                    .end()});
}

TEST(MidiFileDamage, EveryPrefixOfAFileParsesOrFailsWithinIt) {
    const Bytes whole = sampleFile();
    MidiFile file;
    ASSERT_TRUE(readCopy(file, whole)) << file.error().message("test.mid");
    ASSERT_EQ(file.events().size(), 5u);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE("first " + std::to_string(size) + " bytes");
        if (!readCopy(file, truncated(whole, size))) {
            EXPECT_LE(file.error().offset, size);
            EXPECT_FALSE(file.error().what.empty());
        }
    }
}

TEST(MidiFileDamage, EveryByteChangedParsesOrFailsWithinTheFile) {
    // Each byte in turn set to values that matter to a reader: zero, the
    // largest data byte, a status, a length's continuation bit, meta.
    const Bytes whole = sampleFile();
    for (std::size_t at = 0; at < whole.size(); ++at) {
        for (std::uint8_t value : {0x00, 0x7F, 0x80, 0x90, 0xF0, 0xFF}) {
            Bytes changed = whole;
            changed[at] = value;
            MidiFile file;
            if (!readCopy(file, changed)) {
                EXPECT_LE(file.error().offset, changed.size()) << "byte " << at << " set to " << int{value};
            } else {
                // Whatever it now says, the events stay in time order and
                // within the end that the renderer's tail starts from.
                std::int64_t previous = 0;
                for (const MidiFileEvent& e : file.events()) {
                    EXPECT_LE(previous, e.sample) << "byte " << at << " set to " << int{value};
                    EXPECT_LE(e.sample, file.endSample()) << "byte " << at << " set to " << int{value};
                    previous = e.sample;
                }
            }
        }
    }
}

}  // namespace
