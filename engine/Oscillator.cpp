#include "engine/Oscillator.h"

#include <cstdint>

#include "engine/StateBytes.h"
#include "engine/StoredValue.h"
#include "engine/tables/Tables.h"
#include "fixed/UnitReflection.h"

namespace engine {

using fixed::reflectedAtBottom;
using fixed::reflectedAtTop;

namespace {

// The two halves of a pulse cycle, which together last period / 2 samples:
// the positive level for the duty d = (width + 1) / 2, the negative for 1 - d.
[[maybe_unused]] void pulseHalves(float period, float width, float half[2]) {
    const float d = (width + 1.0f) * 0.5f;
    half[0] = period * d * 0.5f;
    half[1] = oneMinusTimesInFloat(d, period) * 0.5f;
}
// Q20: d halved in integers; the first half a Q20 product, the second the
// float product (1 - d) * period; each halved with truncation toward zero.
[[maybe_unused]] void pulseHalves(Q20 period, Q20 width, Q20 half[2]) {
    const Q20 d = Q20::fromRaw((width + Q20::fromRaw(Q20::kOneRaw)).raw() / 2);
    half[0] = Q20::fromRaw((period * d).raw() / 2);
    half[1] = Q20::fromRaw(oneMinusTimesInFloat(d, period).raw() / 2);
}

int pitchIndex(int note, int transpose, int bend) {
    // A note and transposition beyond the table (an octave down from the
    // lowest octave, or values from a damaged file) play its nearest end;
    // so does a bend past it.
    const std::int64_t k = static_cast<std::int64_t>(note) * 128 + transpose + bend;
    if (k < 0) return 0;
    if (k >= kPitchSteps) return kPitchSteps - 1;
    return static_cast<int>(k);
}

}  // namespace

Oscillator::Oscillator() : phase_(kZero) { reset(); }

void Oscillator::reset() {
    counter_ = kZero;
    polarity_ = kOne;
    halfIndex_ = 0;
    transpose_ = 0;
    bend_ = 0;
    amplitude_ = kOne;
    waveform_ = Saw;
    width_ = kZero;
    setNote(12);
}

void Oscillator::setTranspose(int t) {
    transpose_ = t;
    setNote(note_);
}

void Oscillator::setBend(int b) {
    bend_ = b;
    setNote(note_);
}

void Oscillator::setNote(int n) {
    const PitchEntry& entry = pitchTable[pitchIndex(n, transpose_, bend_)];
    period_ = Sample(entry.period);
    increment_ = Sample(entry.increment);
    if (amplitude_ == kZero) phase_ = kZero;  // a note from silence starts at the zero crossing
    note_ = n;
}

void Oscillator::setAmplitude(Sample a) { amplitude_ = a > kOne ? kOne : (a < kMinusOne ? kMinusOne : a); }

void Oscillator::render(const Sample* in, Sample* out, int count, int replace) {
    switch (waveform_) {
    case Pulse:
        replace ? renderPulse<true>(in, out, count) : renderPulse<false>(in, out, count);
        break;
    case Triangle:
        replace ? renderTriangle<true>(in, out, count) : renderTriangle<false>(in, out, count);
        break;
    case Saw:
        replace ? renderSaw<true>(in, out, count) : renderSaw<false>(in, out, count);
        break;
    default:
        // NoWaveform, or a code the oscillator does not know (setWaveform
        // takes any): silence. Written out, because the first oscillator's
        // render is what fills the synth's buffer before anything adds to it.
        renderSilence(in, out, count, replace);
        break;
    }
}

void Oscillator::renderSilence(const Sample* in, Sample* out, int count, int replace) {
    if (replace) {
        for (int i = 0; i < count; ++i) out[i] = kZero;
    } else if (in != out) {
        for (int i = 0; i < count; ++i) out[i] = in[i];
    }
}

template <bool Replace>
void Oscillator::renderSaw(const Sample* in, Sample* out, int count) {
    // A triangle leaves its increment negative while it falls; a saw only
    // wraps at the top, so it must always rise.
    if (increment_ < kZero) increment_ = -increment_;
    const auto amplitude = loopFactor(amplitude_);
    const Sample increment = increment_;
    Sample phase = phase_;
    #pragma GCC unroll 4  // the loop's own counting then costs a quarter per sample
    for (int i = 0; i < count; ++i) {
        const Sample s = amplitude * phase;
        if constexpr (Replace) out[i] = s;
        else out[i] = in[i] + s;
        phase += increment;
        if (phase > kOne) phase -= kTwo;
    }
    phase_ = phase;
}

template <bool Replace>
void Oscillator::renderTriangle(const Sample* in, Sample* out, int count) {
    const auto amplitude = loopFactor(amplitude_);
    Sample increment = increment_;
    Sample step = increment + increment;
    Sample phase = phase_;
    #pragma GCC unroll 4
    for (int i = 0; i < count; ++i) {
        const Sample s = amplitude * phase;
        if constexpr (Replace) out[i] = s;
        else out[i] = in[i] + s;
        phase += step;
        if (phase > kOne || phase < kMinusOne) {
            // Reflected at each bound it crossed: once while the increment is
            // at most 1, twice above that (the highest notes), so the phase
            // never leaves the unit range.
            do {
                phase = phase > kOne ? reflectedAtTop(phase) : reflectedAtBottom(phase);
                increment = -increment;
            } while (phase > kOne || phase < kMinusOne);
            step = increment + increment;
        }
    }
    phase_ = phase;
    increment_ = increment;
}

template <bool Replace>
void Oscillator::renderPulse(const Sample* in, Sample* out, int count) {
    Sample half[2];
    pulseHalves(period_, width_, half);
    Sample level = amplitude_ * polarity_;
    Sample counter = counter_;
    int halfIndex = halfIndex_;
    #pragma GCC unroll 4
    for (int i = 0; i < count; ++i) {
        if constexpr (Replace) out[i] = level;
        else out[i] = in[i] + level;
        counter -= kOne;
        if (counter <= kZero) {
            // The fractional remainder carries into the next half, so the
            // average cycle length is exact.
            halfIndex ^= 1;
            counter += half[halfIndex];
            level = -level;
        }
    }
    counter_ = counter;
    halfIndex_ = halfIndex;
    polarity_ = level < kZero ? kMinusOne : kOne;
}

void Oscillator::writeState(char* out) const {
    putInt(out + 0, waveform_);
    putInt(out + 4, transpose_);
    putSample(out + 8, width_);
    putSample(out + 12, amplitude_);
}

void Oscillator::readState(const char* in) {
    // Copied as they are: a loaded transposition sounds from the next note.
    waveform_ = getInt(in + 0);
    transpose_ = getInt(in + 4);
    width_ = storedValue(getSample(in + 8), width_);
    amplitude_ = storedValue(getSample(in + 12), amplitude_);
}

}  // namespace engine
