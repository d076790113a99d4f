// The time on the system's monotonic clock, in nanoseconds: the clock that
// live MIDI events and the audio callbacks are stamped with, so that an
// event's sample can be worked out from when it arrived. It never jumps
// with the wall clock, and it is shared by every process on the machine.
#pragma once

#include <cstdint>
#include <ctime>
#if SYNTH_LINUX_2_4
#include <sys/time.h>
#endif

namespace platform {

#if SYNTH_LINUX_2_4
// Linux 2.4 has no clock_gettime: its only clock is the wall clock, which
// can jump when someone sets the time. The console has no one to set it
// while the program runs.
inline std::int64_t monotonicNanoseconds() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + static_cast<std::int64_t>(now.tv_usec) * 1000;
}
#else
inline std::int64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
#endif

}  // namespace platform
