// A Standard MIDI File read from memory into one list of timed channel
// messages, for the offline renderers: every track merged in time order,
// each event with its tick and its sample at 44,100 Hz.
//
// Formats 0 and 1 with a time division in ticks per quarter note. Format 2
// (independent sequences, no common time line) and SMPTE time division are
// refused. Tempo events (meta 0x51) in any track set the tempo of all
// tracks from their tick on, as format 1 asks; before the first one the
// tempo is 120 quarter notes a minute (500,000 us each).
//
// Sample positions are the floor of the exact time: an event goes to the
// sample period it falls in. The time is kept exactly, in whole
// microseconds and 1/ticksPerQuarter parts of one, and every position is
// computed from the start of its tempo segment, so many tempo changes add
// no rounding error.
//
// What else a track holds: end-of-track (its tick is the track's end;
// anything after it in the chunk is ignored; a track without one ends at
// its last event), the first track's name (meta 0x03), other meta events
// and system exclusive events (skipped). Running status carries across
// meta and system exclusive events: the standard says they cancel it, but
// no conforming file depends on that, and some writers leave it out.
// Chunks of unknown type are skipped; chunks after the header's number of
// tracks are not read.
//
// A damaged file gives an Error: the byte offset where it goes wrong and
// what is wrong, never a read outside the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "midi/MidiMessage.h"

namespace midi {

struct MidiFileEvent {
    std::int64_t tick = 0;    // from the start of the file
    std::int64_t sample = 0;  // at MidiFile::kSampleRate, see above
    MidiMessage message;
    std::uint16_t track = 0;  // the track chunk it came from, counting from 0
};

class MidiFile {
public:
    static constexpr std::int64_t kSampleRate = 44100;
    static constexpr std::size_t kMaxFileSize = std::size_t{16} << 20;
    // Later ticks are refused: below it a time in microseconds fits 64 bits
    // with room to spare, whatever the tempo and division.
    static constexpr std::int64_t kMaxTick = (std::int64_t{1} << 32) - 1;
    static constexpr std::uint32_t kDefaultTempo = 500000;  // us per quarter note

    struct Error {
        std::size_t offset = 0;  // bytes from the start of the file
        std::string what;        // lower case, no full stop

        // "FILE: offset N: what", the form the programs print.
        std::string message(const std::string& fileName) const;
    };

    // Reads the whole file from size bytes. False for a damaged or
    // unsupported file (error() says why, and the file is left empty).
    bool read(const std::uint8_t* bytes, std::size_t size);

    int format() const { return format_; }
    int ticksPerQuarter() const { return ticksPerQuarter_; }
    int trackCount() const { return trackCount_; }  // track chunks read
    const std::string& name() const { return name_; }
    const std::vector<MidiFileEvent>& events() const { return events_; }
    // The latest end of any track (end-of-track or last event): where a
    // renderer's tail starts.
    std::int64_t endTick() const { return endTick_; }
    std::int64_t endSample() const { return endSample_; }
    const Error& error() const { return error_; }

    // The sample of a tick in 0 .. kMaxTick under the file's tempo map.
    std::int64_t sampleAt(std::int64_t tick) const;

private:
    // A stretch of one tempo, from its tick to the next segment's. Its start
    // time is micros + fraction / ticksPerQuarter_ microseconds exactly,
    // with 0 <= fraction < ticksPerQuarter_.
    struct TempoSegment {
        std::int64_t tick = 0;
        std::int64_t micros = 0;
        std::int64_t fraction = 0;
        std::int64_t tempo = kDefaultTempo;  // us per quarter note
    };
    struct TempoChange {
        std::int64_t tick;
        std::uint32_t tempo;
    };

    bool fail(std::size_t offset, std::string what);
    bool readTrack(const std::uint8_t* bytes, std::size_t begin, std::size_t end, std::uint16_t track,
                   std::vector<TempoChange>& tempos);
    bool readLength(const std::uint8_t* bytes, std::size_t& pos, std::size_t end, std::uint32_t& value);
    void buildTempoMap(std::vector<TempoChange>& tempos);
    // The exact time of tick within segment: whole microseconds and
    // 1/ticksPerQuarter_ parts.
    void timeAt(const TempoSegment& segment, std::int64_t tick, std::int64_t& micros, std::int64_t& fraction) const;
    std::int64_t sampleIn(const TempoSegment& segment, std::int64_t tick) const;
    const TempoSegment& segmentOf(std::int64_t tick) const;

    int format_ = 0;
    int ticksPerQuarter_ = 0;
    int trackCount_ = 0;
    std::string name_;
    std::vector<MidiFileEvent> events_;
    std::vector<TempoSegment> tempoMap_;  // by tick; the first at tick 0
    std::int64_t endTick_ = 0;
    std::int64_t endSample_ = 0;
    Error error_;
};

}  // namespace midi
