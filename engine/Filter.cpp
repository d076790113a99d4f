#include "engine/Filter.h"

#include <cstdint>

#include "engine/StateBytes.h"
#include "engine/tables/Tables.h"

namespace {

// y = k0 x[n] + k1 x[n-1] + k2 x[n-2] + k3 y[n-1] + k4 y[n-2], summed in this
// order; the coefficients are loop factors (in Q20 shifted once, here).
template <class Factor, class S>
void biquad(const S coefficient[5], S x[3], S y[3], const S* in, S* out, int count) {
    const Factor k0 = loopFactor(coefficient[0]), k1 = loopFactor(coefficient[1]),
                 k2 = loopFactor(coefficient[2]), k3 = loopFactor(coefficient[3]),
                 k4 = loopFactor(coefficient[4]);
    // x1, x2, x3 are x[n], x[n-1], x[n-2] of the last sample done; likewise y.
    S x1 = x[0], x2 = x[1], x3 = x[2], y1 = y[0], y2 = y[1], y3 = y[2];
    int i = 0;
    // Three samples a turn: the histories then trade places by naming alone.
    for (; i + 2 < count; i += 3) {
        const S xa = in[i];
        const S ya = k0 * xa + k1 * x1 + k2 * x2 + k3 * y1 + k4 * y2;
        out[i] = ya;
        const S xb = in[i + 1];
        const S yb = k0 * xb + k1 * xa + k2 * x1 + k3 * ya + k4 * y1;
        out[i + 1] = yb;
        const S xc = in[i + 2];
        const S yc = k0 * xc + k1 * xb + k2 * xa + k3 * yb + k4 * ya;
        out[i + 2] = yc;
        x3 = xa, x2 = xb, x1 = xc;
        y3 = ya, y2 = yb, y1 = yc;
    }
    for (; i < count; ++i) {
        const S xa = in[i];
        const S ya = k0 * xa + k1 * x1 + k2 * x2 + k3 * y1 + k4 * y2;
        out[i] = ya;
        x3 = x2, x2 = x1, x1 = xa;
        y3 = y2, y2 = y1, y1 = ya;
    }
    x[0] = x1, x[1] = x2, x[2] = x3;
    y[0] = y1, y[1] = y2, y[2] = y3;
}

[[maybe_unused]] void processBlock(const float coefficient[5], float x[3], float y[3], const float* in, float* out,
                                   int count) {
    biquad<float>(coefficient, x, y, in, out, count);
}

// The Q20 product shifts y right by 10 bits, rounding toward minus infinity.
// Where all three input coefficients shift to 0 (the lowest cutoffs) the
// filter takes in nothing and only its history rings on; with that rounding
// the ringing would settle on a negative constant instead of dying away. So
// there, and only there, the history is shifted toward zero and the output
// decays to silence.
[[maybe_unused]] void processBlock(const Q20 coefficient[5], Q20 x[3], Q20 y[3], const Q20* in, Q20* out,
                                   int count) {
    const std::int32_t k0 = coefficient[0].raw() >> 10, k1 = coefficient[1].raw() >> 10,
                       k2 = coefficient[2].raw() >> 10;
    if ((k0 | k1 | k2) != 0) {
        biquad<Q20Factor>(coefficient, x, y, in, out, count);
        return;
    }
    const Q20Factor k3 = loopFactor(coefficient[3]), k4 = loopFactor(coefficient[4]);
    const auto towardZero = [](Q20 v) {
        const std::uint32_t magnitude = v.raw() < 0 ? 0u - static_cast<std::uint32_t>(v.raw())
                                                    : static_cast<std::uint32_t>(v.raw());
        const std::int32_t shifted = static_cast<std::int32_t>(magnitude >> 10) << 10;
        return Q20::fromRaw(v.raw() < 0 ? -shifted : shifted);
    };
    Q20 x0 = x[0], x1 = x[1], x2 = x[2], y0 = y[0], y1 = y[1], y2 = y[2];
    for (int i = 0; i < count; ++i) {
        x2 = x1;
        y2 = y1;
        x1 = x0;
        y1 = y0;
        x0 = in[i];
        y0 = k3 * towardZero(y1) + k4 * towardZero(y2);
        out[i] = y0;
    }
    x[0] = x0, x[1] = x1, x[2] = x2;
    y[0] = y0, y[1] = y1, y[2] = y2;
}

Sample clampUnit(Sample v) { return v < kMinusOne ? kMinusOne : (v > kOne ? kOne : v); }

}  // namespace

Filter::Filter() { reset(); }

void Filter::reset() {
    for (int i = 0; i < 3; ++i) inputs_[i] = outputs_[i] = kZero;
    setCutoffResonance(kOne, kMinusOne);
}

void Filter::setCutoffResonance(Sample cutoff, Sample resonance) {
    resonance_ = clampUnit(resonance);
    cutoff_ = clampUnit(cutoff);
    const float* entry = filterTable[tableIndex(resonance_, kFilterResonanceSteps)]
                                    [tableIndex(cutoff_, kFilterCutoffSteps)];
    for (int i = 0; i < 5; ++i) coefficients_[i] = Sample(entry[i]);
}

void Filter::tuneLike(const Filter& other) {
    cutoff_ = other.cutoff_;
    resonance_ = other.resonance_;
    for (int i = 0; i < 5; ++i) coefficients_[i] = other.coefficients_[i];
}

void Filter::process(const Sample* in, Sample* out, int count) {
    processBlock(coefficients_, inputs_, outputs_, in, out, count);
}

std::unique_ptr<char[]> Filter::state(int* size) const {
    std::unique_ptr<char[]> data(new char[kStateSize]);
    putSample(data.get() + 0, cutoff_);
    putSample(data.get() + 4, resonance_);
    *size = kStateSize;
    return data;
}

void Filter::setState(const char* data) { setCutoffResonance(getSample(data + 0), getSample(data + 4)); }
