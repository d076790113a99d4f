// A resonant two-pole low-pass in direct form I. Its five coefficients are
// never designed at run time: they are copied from the filter table by cutoff
// and resonance. Two in series make the 24 dB slope.
#pragma once

#include <cstdint>

#include "engine/Sample.h"

namespace engine {

class Filter {
public:
    static constexpr int kStateSize = 8;

    Filter();

    void reset();

    // Both controls clamped to [-1, 1]; the histories are kept.
    void setCutoffResonance(Sample cutoff, Sample resonance);
    // The same tuning as another filter's, without looking it up again.
    void tuneLike(const Filter& other);
    Sample cutoff() const { return cutoff_; }
    Sample resonance() const { return resonance_; }
    const Sample* coefficients() const { return coefficients_; }

    void process(const Sample* in, Sample* out, int count);

    // cutoff, resonance: 8 bytes, little-endian.
    // readState lets no value in that is not a number (the float program's
    // NaN: the old value stays) or beyond the Q20 range (cut to its end).
    void writeState(char* out) const;  // kStateSize bytes
    void readState(const char* in);

private:
    friend struct EngineTestAccess;  // lets the tests set running state directly

    Sample cutoff_;           // -1 lowest .. +1 highest
    Sample resonance_;        // -1 least .. +1 most
    Sample coefficients_[5];  // k0, k1, k2 on x[n], x[n-1], x[n-2]; k3, k4 on y[n-1], y[n-2]
    Sample inputs_[3];        // x[n], x[n-1], x[n-2]
    Sample outputs_[3];       // y[n], y[n-1], y[n-2]
    // Q20 only: y[n] and y[n-1] as the feedback products take them (shifted
    // to 10 fraction bits), and the part of the last shift that is carried
    // into the next one. Unused in the float build.
    std::int32_t outputOperands_[2];
    std::int32_t outputRemainder_;
};

}  // namespace engine
