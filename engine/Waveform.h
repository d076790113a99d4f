// The oscillator's shape codes, stored as a 32-bit integer in its state. The
// panel chooses among the first three. NoWaveform is silence: the oscillator
// renders silence for every code it does not know, so a state holding any
// other code sounds as this one does.
#pragma once

#include <cstdint>

namespace engine {

enum Waveform : int { Pulse = 0, Triangle = 1, Saw = 2, NoWaveform = 3 };

// The code that sounds as code does and is one of the four above.
constexpr std::int32_t knownWaveform(std::int32_t code) {
    return code >= Pulse && code <= NoWaveform ? code : std::int32_t{NoWaveform};
}

}  // namespace engine
