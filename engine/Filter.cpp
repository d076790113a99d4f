#include "engine/Filter.h"

#include <cstdint>

#include "engine/StateBytes.h"
#include "engine/StoredValue.h"
#include "engine/tables/Tables.h"

namespace engine {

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

// The Q20 biquad. Every product takes both operands with 10 fraction bits,
// and how the operands are cut down to those bits decides whether the filter
// keeps its level and falls silent. A plain arithmetic shift floors, so each
// product would add about half a unit of negative error per sample, and the
// recursion's DC gain 1 / (1 - k3 - k4), near 1024 at the lowest cutoffs,
// would turn that into an offset of up to half full scale that stays after
// the note.
//
// Every operand is still the shift (floor), and one of three rules, chosen
// once per call from the coefficients and the input, keeps the loop unbiased:
// - carrying, while input reaches the products and the feedback sum
//   (k3 >> 10) + (k4 >> 10) exceeds 512 (a DC gain above 2): the part of
//   y[n] that its shift drops is added to y[n + 1] before that one's shift
//   (z = y + r; operand = z >> 10; r = z - (operand << 10)), so over any
//   stretch the operands add up to the outputs within one unit. A fixed
//   correction would not do here: the high gain lets a slowly moving signal
//   settle anywhere within a band of that many units.
// - correcting, while input reaches the products at a feedback sum of 512 or
//   less (a DC gain of 2 at most): nothing is carried.
// In both, each sum also gets the mean error of the floored operands back, a
// constant per call: for operands whose dropped fraction is spread evenly it
// is 1023/2048 of a unit times each coefficient, so c = round(1023 * sum of
// those coefficients / 2048), over k0..k2 when carrying and over all five
// when correcting. It costs nothing: the sum starts from it.
// - decaying, when no input reaches the products (silence, or k0, k1 and k2
//   all shifted to 0): no correction (it would be an input of its own), and
//   y's operand is truncated toward zero and then one unit further, so an
//   operand below two units is 0. A carried remainder, and at the highest
//   resonances plain truncation too, can keep a small ringing going for
//   good; shedding a unit every sample brings every ringing to exactly 0.
// Leaving the carrying rule drops the remainder; it starts again from 0.
constexpr std::int32_t kCarryFeedbackSum = 512;

std::uint32_t shiftedOperand(Q20 x) { return static_cast<std::uint32_t>(x.raw() >> 10); }

// The mean error of floored operands for these coefficients, rounded.
std::uint32_t floorCorrection(std::int32_t coefficientSum) {
    return static_cast<std::uint32_t>((1023 * coefficientSum + 1024) >> 11);
}

struct CarryingOperand {
    std::uint32_t remainder;
    std::uint32_t operator()(std::uint32_t y) {
        const std::uint32_t z = y + remainder;  // wraps like every sum in the loop
        const std::uint32_t operand = static_cast<std::uint32_t>(static_cast<std::int32_t>(z) >> 10);
        remainder = z - (operand << 10);
        return operand;
    }
};

struct FlooredOperand {
    std::uint32_t remainder;  // always 0: nothing is carried
    std::uint32_t operator()(std::uint32_t y) const {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(y) >> 10);
    }
};

struct DecayingOperand {
    std::uint32_t remainder;  // always 0
    std::uint32_t operator()(std::uint32_t y) const {
        const std::int32_t v = static_cast<std::int32_t>(y);
        const std::int32_t sign = v >> 31;  // 0 or -1
        // |v| / 1024 - 1, at least 0, with v's sign.
        std::int32_t magnitude = static_cast<std::int32_t>(((static_cast<std::uint32_t>(v) ^ static_cast<std::uint32_t>(sign)) -
                                                            static_cast<std::uint32_t>(sign)) >> 10) - 1;
        magnitude &= ~(magnitude >> 31);
        return static_cast<std::uint32_t>((magnitude ^ sign) - sign);
    }
};

// True if some input sample reaches the products (shifts to a non-zero
// operand). A playing note says so at its first samples.
bool reachesProducts(const Q20* in, int count) {
    for (int i = 0; i < count; ++i) {
        if (static_cast<std::uint32_t>(in[i].raw()) >= 1024u) return true;
    }
    return false;
}

template <class Operand>
void biquadQ20(const std::uint32_t k[5], std::uint32_t correction, Q20 x[3], Q20 y[3], std::int32_t operands[2],
               std::int32_t* remainder, const Q20* in, Q20* out, int count, Operand operand) {
    // The table forms k0 and k2 from one gain, so they are the same in every
    // entry (its generator refuses a table where they are not), and in
    // wrapping arithmetic k0 x[n] + k2 x[n-2] is k0 (x[n] + x[n-2]): one
    // product and one register fewer, the same bits.
    const std::uint32_t k0 = k[0], k1 = k[1], k3 = k[3], k4 = k[4], c = correction;
    Q20 lastInputs[3], previousOutputs[3] = {y[0], y[1], y[2]};
    historyAfter(in, count, x, lastInputs);  // before the block is overwritten in place

    // Sums of products in 32-bit wrapping arithmetic, in unsigned to keep
    // the wrap defined.
    std::uint32_t sx1 = shiftedOperand(x[0]), sx2 = shiftedOperand(x[1]);
    std::uint32_t sy1 = static_cast<std::uint32_t>(operands[0]), sy2 = static_cast<std::uint32_t>(operands[1]);
    int i = 0;
    // Four samples a turn: the histories then trade places by naming alone.
    for (; i + 3 < count; i += 4) {
        const std::uint32_t sxa = shiftedOperand(in[i]);
        const std::uint32_t ya = c + k0 * (sxa + sx2) + k1 * sx1 + k3 * sy1 + k4 * sy2;
        out[i] = Q20::fromRaw(static_cast<std::int32_t>(ya));
        const std::uint32_t sya = operand(ya);
        const std::uint32_t sxb = shiftedOperand(in[i + 1]);
        const std::uint32_t yb = c + k0 * (sxb + sx1) + k1 * sxa + k3 * sya + k4 * sy1;
        out[i + 1] = Q20::fromRaw(static_cast<std::int32_t>(yb));
        const std::uint32_t syb = operand(yb);
        const std::uint32_t sxc = shiftedOperand(in[i + 2]);
        const std::uint32_t yc = c + k0 * (sxc + sxa) + k1 * sxb + k3 * syb + k4 * sya;
        out[i + 2] = Q20::fromRaw(static_cast<std::int32_t>(yc));
        const std::uint32_t syc = operand(yc);
        const std::uint32_t sxd = shiftedOperand(in[i + 3]);
        const std::uint32_t yd = c + k0 * (sxd + sxb) + k1 * sxc + k3 * syc + k4 * syb;
        out[i + 3] = Q20::fromRaw(static_cast<std::int32_t>(yd));
        sx2 = sxc, sx1 = sxd;
        sy2 = syc, sy1 = operand(yd);
    }
    for (; i < count; ++i) {
        const std::uint32_t sxa = shiftedOperand(in[i]);
        const std::uint32_t ya = c + k0 * (sxa + sx2) + k1 * sx1 + k3 * sy1 + k4 * sy2;
        out[i] = Q20::fromRaw(static_cast<std::int32_t>(ya));
        sx2 = sx1, sx1 = sxa;
        sy2 = sy1, sy1 = operand(ya);
    }
    for (int j = 0; j < 3; ++j) x[j] = lastInputs[j];
    historyAfter(out, count, previousOutputs, y);
    operands[0] = static_cast<std::int32_t>(sy1);
    operands[1] = static_cast<std::int32_t>(sy2);
    *remainder = static_cast<std::int32_t>(operand.remainder);
}

[[maybe_unused]] void processBlock(const Q20 coefficient[5], Q20 x[3], Q20 y[3], std::int32_t operands[2],
                                   std::int32_t* remainder, const Q20* in, Q20* out, int count) {
    std::uint32_t k[5];
    for (int j = 0; j < 5; ++j) k[j] = static_cast<std::uint32_t>(coefficient[j].raw() >> 10);
    const std::int32_t inputSum = (coefficient[0].raw() >> 10) + (coefficient[1].raw() >> 10) + (coefficient[2].raw() >> 10);
    const std::int32_t feedbackSum = (coefficient[3].raw() >> 10) + (coefficient[4].raw() >> 10);
    if ((k[0] | k[1] | k[2]) == 0 || !reachesProducts(in, count)) {
        if ((operands[0] | operands[1] | (x[0].raw() >> 10) | (x[1].raw() >> 10)) == 0) {
            // At rest with nothing coming in: every product is 0, and so is
            // every output (the loop below would give the same zeros).
            Q20 lastInputs[3], previousOutputs[3] = {y[0], y[1], y[2]};
            historyAfter(in, count, x, lastInputs);
            for (int i = 0; i < count; ++i) out[i] = Q20::fromRaw(0);
            for (int j = 0; j < 3; ++j) x[j] = lastInputs[j];
            historyAfter(out, count, previousOutputs, y);
            *remainder = 0;
            return;
        }
        biquadQ20(k, 0, x, y, operands, remainder, in, out, count, DecayingOperand{0});
    } else if (feedbackSum > kCarryFeedbackSum) {
        biquadQ20(k, floorCorrection(inputSum), x, y, operands, remainder, in, out, count,
                  CarryingOperand{static_cast<std::uint32_t>(*remainder)});
    } else {
        biquadQ20(k, floorCorrection(inputSum + feedbackSum), x, y, operands, remainder, in, out, count,
                  FlooredOperand{0});
    }
}

[[maybe_unused]] void processBlock(const float coefficient[5], float x[3], float y[3], std::int32_t*, std::int32_t*,
                                   const float* in, float* out, int count) {
    biquadFloat(coefficient, x, y, in, out, count);
}

Sample clampUnit(Sample v) { return v < kMinusOne ? kMinusOne : (v > kOne ? kOne : v); }

}  // namespace

Filter::Filter() { reset(); }

void Filter::reset() {
    for (int i = 0; i < 3; ++i) inputs_[i] = outputs_[i] = kZero;
    outputOperands_[0] = outputOperands_[1] = 0;
    outputRemainder_ = 0;
    setCutoffResonance(kOne, kMinusOne);
}

void Filter::setCutoffResonance(Sample cutoff, Sample resonance) {
    resonance_ = clampUnit(resonance);
    cutoff_ = clampUnit(cutoff);
    const int row = tableIndex(resonance_, kFilterResonanceSteps);
    const int column = tableIndex(cutoff_, kFilterCutoffSteps);
    const auto entry = filterEntry(row, column);
    for (int i = 0; i < 5; ++i) coefficients_[i] = Sample(entry[i]);
}

void Filter::tuneLike(const Filter& other) {
    cutoff_ = other.cutoff_;
    resonance_ = other.resonance_;
    for (int i = 0; i < 5; ++i) coefficients_[i] = other.coefficients_[i];
}

void Filter::process(const Sample* in, Sample* out, int count) {
    if (count <= 0) return;
    processBlock(coefficients_, inputs_, outputs_, outputOperands_, &outputRemainder_, in, out, count);
}

void Filter::writeState(char* out) const {
    putSample(out + 0, cutoff_);
    putSample(out + 4, resonance_);
}

void Filter::readState(const char* in) {
    setCutoffResonance(storedValue(getSample(in + 0), cutoff_), storedValue(getSample(in + 4), resonance_));
}

}  // namespace engine
