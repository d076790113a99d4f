// A triangle LFO between -1 and +1, advanced once per control step; from
// about 0.5 Hz (rate -1) to 25 Hz (rate +1). It runs freely across notes.
#pragma once

#include "engine/Sample.h"

namespace engine {

class Lfo {
public:
    static constexpr int kStateSize = 4;

    explicit Lfo(int controlPeriod);

    void reset();

    void setRate(Sample k);
    Sample rate() const { return rate_; }

    void step();
    Sample value() const { return value_; }
    Sample speed() const { return speed_; }
    int rising() const { return rising_; }

    // rate: 4 bytes, little-endian.
    // readState lets no value in that is not a number (the float program's
    // NaN: the old value stays) or beyond the Q20 range (cut to its end).
    void writeState(char* out) const;  // kStateSize bytes
    void readState(const char* in);

private:
    friend struct EngineTestAccess;  // lets the tests set running state directly

    Sample rate_;        // rate control as given, unclamped
    Sample speed_;       // change of value per sample
    Sample value_;       // current output in [-1, 1]
    int controlPeriod_;  // samples per control step
    int rising_;         // 1 while the value moves up
};

}  // namespace engine
