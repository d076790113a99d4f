#include "engine/Filter.h"

#include <cstdint>

#include "engine/StateBytes.h"
#include "engine/tables/Tables.h"

namespace {

// x[n], x[n-1], x[n-2] after a block of count new values, from the block and
// the history before it (for blocks of fewer than three samples).
template <class S>
void historyAfter(const S* block, int count, const S before[3], S after[3]) {
    for (int j = 0; j < 3; ++j) after[j] = count - 1 - j >= 0 ? block[count - 1 - j] : before[j - count];
}

// y = k0 x[n] + k1 x[n-1] + k2 x[n-2] + k3 y[n-1] + k4 y[n-2], summed in this
// order. The loop carries only the two histories each product needs; the
// three values of each that the filter keeps between calls are taken from the
// block itself.
void biquadFloat(const float k[5], float x[3], float y[3], const float* in, float* out, int count) {
    const float k0 = k[0], k1 = k[1], k2 = k[2], k3 = k[3], k4 = k[4];
    float lastInputs[3], previousOutputs[3] = {y[0], y[1], y[2]};
    historyAfter(in, count, x, lastInputs);  // before the block is overwritten in place
    float x1 = x[0], x2 = x[1], y1 = y[0], y2 = y[1];
    int i = 0;
    // Four samples a turn: the histories then trade places by naming alone.
    for (; i + 3 < count; i += 4) {
        const float xa = in[i];
        const float ya = k0 * xa + k1 * x1 + k2 * x2 + k3 * y1 + k4 * y2;
        out[i] = ya;
        const float xb = in[i + 1];
        const float yb = k0 * xb + k1 * xa + k2 * x1 + k3 * ya + k4 * y1;
        out[i + 1] = yb;
        const float xc = in[i + 2];
        const float yc = k0 * xc + k1 * xb + k2 * xa + k3 * yb + k4 * ya;
        out[i + 2] = yc;
        const float xd = in[i + 3];
        const float yd = k0 * xd + k1 * xc + k2 * xb + k3 * yc + k4 * yb;
        out[i + 3] = yd;
        x2 = xc, x1 = xd;
        y2 = yc, y1 = yd;
    }
    for (; i < count; ++i) {
        const float xa = in[i];
        const float ya = k0 * xa + k1 * x1 + k2 * x2 + k3 * y1 + k4 * y2;
        out[i] = ya;
        x2 = x1, x1 = xa;
        y2 = y1, y1 = ya;
    }
    for (int j = 0; j < 3; ++j) x[j] = lastInputs[j];
    historyAfter(out, count, previousOutputs, y);
}

[[maybe_unused]] void processBlock(const float coefficient[5], float x[3], float y[3], const float* in, float* out,
                                   int count) {
    biquadFloat(coefficient, x, y, in, out, count);
}

// The Q20 biquad: every product shifts both operands right by 10 bits, so the
// loop carries the histories already shifted; the full values of the last
// samples, which the filter keeps between calls, are taken from the block.
void biquadQ20(const Q20 coefficient[5], Q20 x[3], Q20 y[3], const Q20* in, Q20* out, int count) {
    const auto k = [&](int i) { return static_cast<std::uint32_t>(coefficient[i].raw() >> 10); };
    const std::uint32_t k0 = k(0), k1 = k(1), k2 = k(2), k3 = k(3), k4 = k(4);
    const auto shifted = [](Q20 v) { return static_cast<std::uint32_t>(v.raw() >> 10); };
    const auto shiftedRaw = [](std::uint32_t v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> 10); };
    Q20 lastInputs[3], previousOutputs[3] = {y[0], y[1], y[2]};
    historyAfter(in, count, x, lastInputs);  // before the block is overwritten in place

    // Sums of products in 32-bit wrapping arithmetic, in unsigned to keep
    // the wrap defined.
    std::uint32_t sx1 = shifted(x[0]), sx2 = shifted(x[1]), sy1 = shifted(y[0]), sy2 = shifted(y[1]);
    int i = 0;
    for (; i + 3 < count; i += 4) {
        const std::uint32_t sxa = shifted(in[i]);
        const std::uint32_t ya = k0 * sxa + k1 * sx1 + k2 * sx2 + k3 * sy1 + k4 * sy2;
        out[i] = Q20::fromRaw(static_cast<std::int32_t>(ya));
        const std::uint32_t sya = shiftedRaw(ya);
        const std::uint32_t sxb = shifted(in[i + 1]);
        const std::uint32_t yb = k0 * sxb + k1 * sxa + k2 * sx1 + k3 * sya + k4 * sy1;
        out[i + 1] = Q20::fromRaw(static_cast<std::int32_t>(yb));
        const std::uint32_t syb = shiftedRaw(yb);
        const std::uint32_t sxc = shifted(in[i + 2]);
        const std::uint32_t yc = k0 * sxc + k1 * sxb + k2 * sxa + k3 * syb + k4 * sya;
        out[i + 2] = Q20::fromRaw(static_cast<std::int32_t>(yc));
        const std::uint32_t syc = shiftedRaw(yc);
        const std::uint32_t sxd = shifted(in[i + 3]);
        const std::uint32_t yd = k0 * sxd + k1 * sxc + k2 * sxb + k3 * syc + k4 * syb;
        out[i + 3] = Q20::fromRaw(static_cast<std::int32_t>(yd));
        sx2 = sxc, sx1 = sxd;
        sy2 = syc, sy1 = shiftedRaw(yd);
    }
    for (; i < count; ++i) {
        const std::uint32_t sxa = shifted(in[i]);
        const std::uint32_t ya = k0 * sxa + k1 * sx1 + k2 * sx2 + k3 * sy1 + k4 * sy2;
        out[i] = Q20::fromRaw(static_cast<std::int32_t>(ya));
        sx2 = sx1, sx1 = sxa;
        sy2 = sy1, sy1 = shiftedRaw(ya);
    }
    for (int j = 0; j < 3; ++j) x[j] = lastInputs[j];
    historyAfter(out, count, previousOutputs, y);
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
        biquadQ20(coefficient, x, y, in, out, count);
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
