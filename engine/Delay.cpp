#include "engine/Delay.h"

#include "engine/StateBytes.h"
#include "engine/StoredValue.h"

namespace engine {

Delay::Delay(int capacity)
    // One cell at least, so that a zero-length line still has a cell to use.
    : buffer_(new Sample[capacity > 0 ? capacity : 1]), capacity_(capacity > 0 ? capacity : 0) {
    position_ = 0;
    length_ = 0;
    clear();
    reset();
}

void Delay::reset() {
    setLength(capacity_ / 2);
    wet_ = kZero;
    feedback_ = kHalf;
    clear();
}

void Delay::clear() {
    const int cells = capacity_ > 0 ? capacity_ : 1;
    for (int i = 0; i < cells; ++i) buffer_[i] = kZero;
    lineRemainder_ = 0;
}

void Delay::setLength(int n) {
    if (n > capacity_) return;
    position_ = 0;
    length_ = n;
    clear();
}

void Delay::setWet(Sample w) { wet_ = w < kMinusOne ? kMinusOne : (w > kOne ? kOne : w); }

namespace {

// Float: the clamped sum times the feedback goes back into the line.
template <class Unused>
void runLine(float* cell, const float* source, float* target, int run, float feedback, float wet, Unused&) {
    #pragma GCC unroll 4  // the loop's own counting then costs a quarter per sample
    for (int j = 0; j < run; ++j) {
        const float d = cell[j];
        const float x = source[j];
        float s = x + d;
        s = s < -1.0f ? -1.0f : s;
        s = 1.0f < s ? 1.0f : s;
        cell[j] = feedback * s;
        target[j] = x + wet * d;
    }
}

// Q20: the clamped sum enters the feedback product with 10 fraction bits.
// A plain shift would floor it, and the line would lose about half a unit
// on every pass; with the feedback near 1 that adds up to an offset that
// grows with the echoes. So while there is input, the part the shift drops
// is carried into the next write (the writes then add up to the sums within
// one unit); with no input at all the sum is truncated toward zero instead,
// so that every echo shrinks on each pass and the line dies away to exactly
// 0 (a carried remainder could keep a faint pattern circulating).
struct CarriedShift {
    std::int32_t remainder;
    std::int32_t operator()(std::int32_t s) {
        const std::int32_t z = s + remainder;  // |s| <= 2^20: no overflow
        const std::int32_t t = z >> 10;
        remainder = z - t * 1024;
        return t;
    }
};
struct TowardZeroShift {
    std::int32_t remainder;  // always 0
    std::int32_t operator()(std::int32_t s) const { return (s + ((s >> 31) & 1023)) >> 10; }
};

// The carried remainder makes each write depend on the one before, so the
// rest of the work, which does not, runs first in a loop of its own (the
// cell holds the clamped sum in between).
template <class Shift>
void runLine(Q20* cell, const Q20* source, Q20* target, int run, Q20Factor feedback, Q20Factor wet, Shift& shift) {
    const std::int32_t w = wet.shifted, f = feedback.shifted;
    for (int j = 0; j < run; ++j) {
        const std::int32_t d = cell[j].raw();
        const std::int32_t x = source[j].raw();
        std::int32_t s = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(d));
        s = s < -Q20::kOneRaw ? -Q20::kOneRaw : s;
        s = Q20::kOneRaw < s ? Q20::kOneRaw : s;
        target[j] = Q20::fromRaw(x) + Q20::fromRaw(Q20::shiftedProduct(d >> 10, w));
        cell[j] = Q20::fromRaw(s);
    }
    Shift local = shift;  // the remainder in a register
    #pragma GCC unroll 4
    for (int j = 0; j < run; ++j) cell[j] = Q20::fromRaw(Q20::shiftedProduct(local(cell[j].raw()), f));
    shift = local;
}

[[maybe_unused]] bool silent(const Q20* in, int count) {
    for (int i = 0; i < count; ++i) {
        if (in[i].raw() != 0) return false;
    }
    return true;
}

}  // namespace

template <class Shift>
void Delay::processWith(const Sample* in, Sample* out, int count, Shift& shift) {
    Sample* line = buffer_.get();
    const auto wet = loopFactor(wet_);
    const auto feedback = loopFactor(feedback_);
    int position = position_;
    int i = 0;
    while (i < count) {
        // Run up to the wrap point without testing it per sample. An index at
        // or past the length (a length of 0 or 1, or one shortened by a
        // program load) takes one sample and then wraps.
        int run = position < length_ ? length_ - position : 1;
        if (run > count - i) run = count - i;
        runLine(line + position, in + i, out + i, run, feedback, wet, shift);
        i += run;
        position += run;
        if (position >= length_) position = 0;
    }
    position_ = position;
}

void Delay::process(const Sample* in, Sample* out, int count) {
    if (count <= 0) return;
#if SYNTH_FIXED
    if (silent(in, count)) {
        TowardZeroShift shift{0};
        processWith(in, out, count, shift);
        lineRemainder_ = 0;
    } else {
        CarriedShift shift{lineRemainder_};
        processWith(in, out, count, shift);
        lineRemainder_ = shift.remainder;
    }
#else
    int unused = 0;
    processWith(in, out, count, unused);
#endif
}

void Delay::writeState(char* out) const {
    putInt(out + 0, length_);
    putSample(out + 4, wet_);
    putSample(out + 8, feedback_);
}

void Delay::readState(const char* in) {
    // The line is neither cleared nor restarted. A length beyond the line
    // (never written by the program, only found in a damaged file) is
    // ignored as setLength ignores it, so the index stays inside the buffer.
    const int length = getInt(in + 0);
    if (length <= capacity_) length_ = length;
    wet_ = storedValue(getSample(in + 4), wet_);
    feedback_ = storedValue(getSample(in + 8), feedback_);
}

}  // namespace engine
