// Reading a Standard MIDI File: see MidiFile.h for what is kept and how
// times are computed. Every read is checked against the end of the chunk it
// belongs to, and every chunk's end against the end of the file.
#include "midi/MidiFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace midi {

namespace {

// Turns the bytes of a MIDI file into one sorted list of channel messages with sample positions.
// read checks the header and hands each track chunk to readTrack, which appends events and
// collects tempo changes. Only when all tracks are in does it sort the events, build the tempo map
// and fill in the samples. Errors go through fail, which empties the result and returns false for
// the callers to pass up. The time functions divide by ticksPerQuarter_, so read refuses a zero
// division first.
constexpr std::int64_t kMicrosPerSecond = 1000000;

// The bytes are widened to unsigned before shifting, as a first byte of 0x80 or more would not fit
// a signed int after a shift by 24.
std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

unsigned bigEndian16(const std::uint8_t* p) { return (unsigned{p[0]} << 8) | p[1]; }

std::string hexByte(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

}  // namespace

std::string MidiFile::Error::message(const std::string& fileName) const {
    return fileName + ": offset " + std::to_string(offset) + ": " + what;
}

// Returns false so that a caller can report and leave in one statement. Events from tracks already
// read are thrown away too, so no partial result is seen.
bool MidiFile::fail(std::size_t offset, std::string what) {
    error_ = Error{offset, std::move(what)};
    format_ = ticksPerQuarter_ = trackCount_ = 0;
    name_.clear();
    events_.clear();
    tempoMap_.clear();
    endTick_ = endSample_ = 0;
    return false;
}

bool MidiFile::read(const std::uint8_t* bytes, std::size_t size) {
    *this = MidiFile();
    if (size > kMaxFileSize) return fail(kMaxFileSize, "file larger than 16 MiB");

    static const char kHeader[4] = {'M', 'T', 'h', 'd'};
    // Compares only the bytes present. A file of just "MT" passes here and is reported as cut
    // short below, while one starting with other bytes is reported as not being MIDI.
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 4); ++i) {
        if (bytes[i] != kHeader[i]) return fail(0, "file does not start with a header chunk (MThd)");
    }
    // 14 is the 8-byte chunk header plus the 6 bytes of fields read below. It also keeps size - 8
    // from wrapping.
    if (size < 14) return fail(size, "file ends inside the header chunk");
    const std::uint32_t headerLength = bigEndian32(bytes + 4);
    if (headerLength < 6) return fail(4, "header chunk of length " + std::to_string(headerLength) + ", shorter than 6");
    if (headerLength > size - 8) return fail(size, "file ends inside the header chunk");

    const unsigned format = bigEndian16(bytes + 8);
    if (format == 2) return fail(8, "format 2 (independent sequences) is not supported");
    if (format > 2) return fail(8, "unknown format " + std::to_string(format));
    const unsigned tracks = bigEndian16(bytes + 10);
    const unsigned division = bigEndian16(bytes + 12);
    // With the top bit refused and zero refused next, the division lies in 1 to 32767, a range the
    // arithmetic in timeAt and sampleIn relies on.
    if (division & 0x8000) return fail(12, "SMPTE time division is not supported, only ticks per quarter note");
    if (division == 0) return fail(12, "time division of 0 ticks per quarter note");
    format_ = static_cast<int>(format);
    ticksPerQuarter_ = static_cast<int>(division);

    std::vector<TempoChange> tempos;
    // Uses the stated length, not 6, so a longer header's extra bytes are skipped: length 10 puts
    // the first chunk at offset 18.
    std::size_t pos = 8 + std::size_t{headerLength};
    // Only MTrk chunks raise the count. pos never exceeds size, because each chunk's length is
    // checked first, so size - pos cannot wrap.
    while (trackCount_ < static_cast<int>(tracks)) {
        if (pos == size) {
            return fail(pos, "file ends after " + std::to_string(trackCount_) + " of " + std::to_string(tracks) +
                                 " tracks");
        }
        if (size - pos < 8) return fail(pos, "file ends inside a chunk header");
        const std::uint32_t length = bigEndian32(bytes + pos + 4);
        // Compares with the bytes left instead of adding length to pos, a sum that could overflow
        // a 32-bit size_t.
        if (length > size - pos - 8) {
            return fail(pos + 4, "chunk length " + std::to_string(length) + " goes past the end of the file (" +
                                     std::to_string(size - pos - 8) + " bytes left)");
        }
        const std::size_t begin = pos + 8;
        const std::size_t end = begin + length;
        if (std::memcmp(bytes + pos, "MTrk", 4) == 0) {
            if (!readTrack(bytes, begin, end, static_cast<std::uint16_t>(trackCount_), tempos)) return false;
            ++trackCount_;
        } else if (std::memcmp(bytes + pos, kHeader, 4) == 0) {
            return fail(pos, "a second header chunk");
        }
        // Any other chunk type is one this reader does not know: skipped.
        pos = end;
    }

    // All tracks on one time line: by tick, and for equal ticks in the
    // order of the tracks and then of the events within each.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const MidiFileEvent& a, const MidiFileEvent& b) { return a.tick < b.tick; });
    // Has to wait for all tracks, since a tempo change in a later track also applies to events of
    // earlier ones.
    buildTempoMap(tempos);
    // Events and segments are both in tick order, so segment only moves forward and one pass
    // serves all events. An event on the tick of a change uses the new segment.
    std::size_t segment = 0;
    for (MidiFileEvent& event : events_) {
        while (segment + 1 < tempoMap_.size() && tempoMap_[segment + 1].tick <= event.tick) ++segment;
        event.sample = sampleIn(tempoMap_[segment], event.tick);
    }
    endSample_ = sampleAt(endTick_);
    return true;
}

// Moves pos past the quantity. For example 0x81 0x48 gives 1 * 128 + 72 = 200. Errors carry the
// offset of the quantity's first byte, not of the byte where reading stopped.
bool MidiFile::readLength(const std::uint8_t* bytes, std::size_t& pos, std::size_t end, std::uint32_t& value) {
    // Seven bits a byte, most significant first, the top bit set on all but
    // the last; the standard allows four bytes (28 bits).
    const std::size_t start = pos;
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= end) return fail(start, "track ends inside a variable-length quantity");
        const std::uint8_t byte = bytes[pos++];
        value = (value << 7) | (byte & 0x7Fu);
        if (!(byte & 0x80)) return true;
    }
    return fail(start, "variable-length quantity longer than 4 bytes");
}

// Reads pairs of delta time and event from begin up to end. Tick and running status start afresh
// in each track, while events_, tempos and endTick_ gather over all of them.
bool MidiFile::readTrack(const std::uint8_t* bytes, std::size_t begin, std::size_t end, std::uint16_t track,
                         std::vector<TempoChange>& tempos) {
    std::size_t pos = begin;
    std::int64_t tick = 0;
    std::uint8_t status = 0;  // running status, 0 before the first channel message
    while (pos < end) {
        const std::size_t eventStart = pos;
        std::uint32_t delta;
        if (!readLength(bytes, pos, end, delta)) return false;
        // The sum is 64 bits wide and grows by less than 2^28 a step, so it cannot wrap before the
        // limit check.
        tick += delta;
        if (tick > kMaxTick) return fail(eventStart, "event later than tick " + std::to_string(kMaxTick));
        if (pos >= end) return fail(pos, "track ends after a delta time, before its event");

        // Only looked at, not consumed: under running status this byte is already the message's
        // first data byte.
        const std::uint8_t first = bytes[pos];
        if (first == 0xFF) {
            const std::size_t metaStart = pos;
            if (end - pos < 2) return fail(metaStart, "track ends inside a meta event");
            const std::uint8_t type = bytes[pos + 1];
            pos += 2;
            std::uint32_t length;
            if (!readLength(bytes, pos, end, length)) return false;
            if (length > end - pos) {
                return fail(metaStart, "meta event of length " + std::to_string(length) +
                                           " goes past the end of its track");
            }
            const std::uint8_t* data = bytes + pos;
            pos += length;
            // The delta before this event is already in tick, so silence at the end of a track
            // counts towards endTick_.
            if (type == 0x2F) break;  // end of track
            if (type == 0x51) {
                if (length != 3) {
                    return fail(metaStart, "tempo event of length " + std::to_string(length) + ", not 3");
                }
                // Three bytes, most significant first: 07 A1 20 gives 500000.
                const std::uint32_t tempo = (std::uint32_t{data[0]} << 16) | (std::uint32_t{data[1]} << 8) | data[2];
                if (tempo == 0) return fail(metaStart, "tempo of 0 microseconds per quarter note");
                tempos.push_back(TempoChange{tick, tempo});
            } else if (type == 0x03 && track == 0 && name_.empty()) {
                // The bytes are taken as they stand, with no terminating zero expected. An empty
                // name leaves name_ empty, so a later name event in the same track can still set
                // it.
                name_.assign(reinterpret_cast<const char*>(data), length);
            }
            continue;
        }
        if (first == 0xF0 || first == 0xF7) {
            // System exclusive, or a continuation or escape: a length and
            // bytes this program has no use for.
            const std::size_t sysexStart = pos;
            ++pos;
            std::uint32_t length;
            if (!readLength(bytes, pos, end, length)) return false;
            if (length > end - pos) {
                return fail(sysexStart, "system exclusive event of length " + std::to_string(length) +
                                            " goes past the end of its track");
            }
            pos += length;
            continue;
        }
        // F0, F7 and FF were handled above, so this refuses the other bytes from F1 up and status
        // can only hold a channel message's.
        if (first > 0xF0) return fail(pos, "status byte " + hexByte(first) + " is not allowed in a track");

        const std::size_t messageStart = pos;
        // After 90 3C 40, a next event of 3E 40 starts with its top bit clear, so it reuses 0x90
        // and pos stays on 3E.
        if (first & 0x80) {
            status = first;
            ++pos;
        } else if (status == 0) {
            return fail(pos, "data byte " + hexByte(first) + " with no running status before it");
        }
        const std::size_t count = static_cast<std::size_t>(channelDataBytes(status));
        if (end - pos < count) return fail(messageStart, "track ends inside a channel message");
        for (std::size_t i = 0; i < count; ++i) {
            if (bytes[pos + i] & 0x80) {
                return fail(pos + i, "status byte " + hexByte(bytes[pos + i]) + " inside a channel message");
            }
        }
        // A message with one data byte gets 0 as its second, and the byte after it is left for the
        // next delta time.
        const std::uint8_t data2 = count == 2 ? bytes[pos + 1] : 0;
        // The sample is 0 for now; read sets it once the tempo map exists.
        events_.push_back(MidiFileEvent{tick, 0, channelMessage(status, bytes[pos], data2), track});
        pos += count;
    }
    endTick_ = std::max(endTick_, tick);
    return true;
}

// The sort is stable so that changes on one tick keep their file order, which decides the one that
// holds.
void MidiFile::buildTempoMap(std::vector<TempoChange>& tempos) {
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    // Starts with the default tempo at tick 0, so back() is valid and every tick from 0 on has a
    // segment.
    tempoMap_.assign(1, TempoSegment{});
    for (const TempoChange& change : tempos) {
        TempoSegment next;
        next.tick = change.tick;
        // The new segment's start is worked out in the old tempo, with the remainder kept. At 480
        // ticks a quarter and 500000 us, a change on tick 1 starts at 1041 us and 320/480.
        timeAt(tempoMap_.back(), change.tick, next.micros, next.fraction);
        next.tempo = change.tempo;
        // Several changes on one tick: the last in file order holds from it.
        if (tempoMap_.back().tick == change.tick) {
            // No time passes between equal ticks, so only the tempo differs. A change on tick 0
            // replaces the default this way.
            tempoMap_.back() = next;
        } else {
            tempoMap_.push_back(next);
        }
    }
}

// Expects a tick at or after the segment's start; an earlier one would make the difference
// negative and break the range of fraction.
void MidiFile::timeAt(const TempoSegment& segment, std::int64_t tick, std::int64_t& micros,
                      std::int64_t& fraction) const {
    // (tick - segment.tick) * tempo < 2^32 * 2^24: no overflow.
    const std::int64_t parts = segment.fraction + (tick - segment.tick) * segment.tempo;
    micros = segment.micros + parts / ticksPerQuarter_;
    fraction = parts % ticksPerQuarter_;
}

std::int64_t MidiFile::sampleIn(const TempoSegment& segment, std::int64_t tick) const {
    std::int64_t micros, fraction;
    timeAt(segment, tick, micros, fraction);
    // Whole seconds apart, so the product below stays small: the rest is
    // under 10^6 * 32768 * 44100 < 2^51.
    const std::int64_t seconds = micros / kMicrosPerSecond;
    // The part of a second left over, counted in 1/ticksPerQuarter_ microseconds so that the
    // fraction joins in without rounding.
    const std::int64_t rest = (micros % kMicrosPerSecond) * ticksPerQuarter_ + fraction;
    // The only rounding is this last division, which drops the remainder. Tick 240 at 480 a
    // quarter and 500000 us is 250000 us: rest is 120000000, and times 44100 over 480000000 that
    // gives sample 11025.
    return seconds * kSampleRate + rest * kSampleRate / (std::int64_t{ticksPerQuarter_} * kMicrosPerSecond);
}

// Finds the first segment that starts after tick and steps back one. The map must not be empty and
// tick not negative, or there would be nothing to step back to; sampleAt checks both.
const MidiFile::TempoSegment& MidiFile::segmentOf(std::int64_t tick) const {
    auto after = std::upper_bound(tempoMap_.begin(), tempoMap_.end(), tick,
                                  [](std::int64_t t, const TempoSegment& segment) { return t < segment.tick; });
    return *(after - 1);
}

std::int64_t MidiFile::sampleAt(std::int64_t tick) const {
    // The map is empty before a successful read and after a failed one; the answer is then 0 for
    // any tick.
    if (tempoMap_.empty() || tick < 0) return 0;
    return sampleIn(segmentOf(tick), tick);
}

}  // namespace midi
