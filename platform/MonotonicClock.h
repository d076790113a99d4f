// The time on the system's monotonic clock, in nanoseconds: the clock that
// live MIDI events and the audio callbacks are stamped with, so that an
// event's sample can be worked out from when it arrived. It never jumps
// with the wall clock, and it is shared by every process on the machine.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

inline std::int64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace platform
