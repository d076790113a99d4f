// Standard MIDI Files written by the tests themselves, a few lines each: a
// track's events with their delta times, tempo and end-of-track metas, and
// the header and chunks around the tracks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testsupport {

using SmfBytes = std::vector<std::uint8_t>;

// The bytes of one track chunk's events, as a writer would put them.
class Track {
public:
    Track& event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
        length(delta);
        bytes_.insert(bytes_.end(), bytes);
        return *this;
    }
    Track& tempo(std::uint32_t delta, std::uint32_t microsPerQuarter) {
        return event(delta, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(microsPerQuarter >> 16),
                             static_cast<std::uint8_t>(microsPerQuarter >> 8),
                             static_cast<std::uint8_t>(microsPerQuarter)});
    }
    Track& end(std::uint32_t delta = 0) { return event(delta, {0xFF, 0x2F, 0x00}); }
    const SmfBytes& bytes() const { return bytes_; }

private:
    void length(std::uint32_t value) {  // variable-length quantity
        std::uint8_t groups[4];
        int count = 0;
        do {
            groups[count++] = value & 0x7F;
            value >>= 7;
        } while (value != 0);
        while (count > 1) bytes_.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
        bytes_.push_back(groups[0]);
    }
    SmfBytes bytes_;
};

inline void put32(SmfBytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void chunk(SmfBytes& out, const char* type, const SmfBytes& body) {
    out.insert(out.end(), type, type + 4);
    put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

inline SmfBytes header(int format, int tracks, int division) {
    SmfBytes out;
    chunk(out, "MThd",
          {0, static_cast<std::uint8_t>(format), static_cast<std::uint8_t>(tracks >> 8),
           static_cast<std::uint8_t>(tracks), static_cast<std::uint8_t>(division >> 8),
           static_cast<std::uint8_t>(division)});
    return out;
}

inline SmfBytes smf(int format, int division, std::initializer_list<Track> tracks) {
    SmfBytes out = header(format, static_cast<int>(tracks.size()), division);
    for (const Track& t : tracks) chunk(out, "MTrk", t.bytes());
    return out;
}

}  // namespace testsupport
