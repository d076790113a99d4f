// The octave arpeggiator: from the offsets of one step it works out the next,
// the two voices' octave offsets and, in the modes that change them, the
// voices' notes and the step time. It holds nothing between steps and knows
// nothing of the clock, the buttons or the synth; the note player decides
// when a step comes and what the offsets do to the notes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "player/RandomSource.h"

namespace player {

// By the number a program file stores and the LCD shows; a file may hold a
// number no enumerator names, which steps nothing.
enum class ArpMode : std::int32_t {
    Off = 0,
    Up = 1,                    // both voices an octave up a step, back to 0 past the range
    Down = 2,                  // both an octave down a step, back to 0 past the range
    Apart = 3,                 // voice 0 up, voice 1 down, each back to 0 past the range
    RandomTogether = 4,        // both to one random octave
    RandomEach = 5,            // each to its own random octave
    RandomEachRandomPace = 6,  // as RandomEach, and a random step time
    RandomNotes = 7,           // a random note for each voice, then as RandomEach
};

constexpr ArpMode arpModeOf(std::int32_t number) { return static_cast<ArpMode>(number); }
constexpr std::int32_t arpModeNumber(ArpMode mode) { return static_cast<std::int32_t>(mode); }

class Arpeggiator {
public:
    static constexpr int kVoices = 2;
    using Offsets = std::array<int, kVoices>;

    // What one step yields; notes and stepMs only in the modes that set them.
    struct Step {
        Offsets offset = {0, 0};              // octaves added to each voice
        std::optional<Offsets> notes;         // note within the octave, 0 .. 11, per voice
        std::optional<std::int32_t> stepMs;   // milliseconds to the next step, 0 .. 998
    };

    // range: octaves each way, 1 .. 5 as the note player cycles it.
    Arpeggiator(ArpMode mode, int range) : mode_(mode), range_(range) {}

    // The step after `offset`. The random modes draw from `random` in a
    // fixed order (notes, then voice 0's offset, voice 1's, the step time),
    // so that a seeded generator gives the same arpeggio every time.
    Step next(const Offsets& offset, RandomSource& random) const;

private:
    // rand() / 2^31 in [0, 1), in double precision.
    static double unit(RandomSource& random);
    // trunc(2R x u) - R: -R .. R - 1.
    int randomOffset(RandomSource& random) const;

    ArpMode mode_;
    int range_;
};

}  // namespace player
