/*
 * Moves an output level in straight lines between -1 and +1, one control step at a time. The
 * setters turn control values into per-sample rates by table lookup, the gate calls choose the
 * stage, and step() applies that stage's rate and moves on at its bound. Setters leave stage and
 * level alone, so a change made mid-note counts from the next step.
 */
#include "engine/Envelope.h"

#include "engine/StateBytes.h"
#include "engine/StoredValue.h"
#include "engine/tables/Tables.h"

namespace engine {

namespace {

Sample rateOf(Sample k) { return Sample(envelopeRateTable[tableIndex(k, kRateSteps)]); }

}  // namespace

Envelope::Envelope(int controlPeriod) {
    // Can run before controlPeriod_ is set, because the rates are per sample and only step()
    // multiplies by the period.
    reset();
    controlPeriod_ = controlPeriod;
}

void Envelope::reset() {
    setAdsr(kMinusOne, kMinusOne, kOne, kMinusOne);
    output_ = kMinusOne;
    stage_ = Idle;
}

void Envelope::setAttack(Sample k) {
    attack_ = k;
    attackRate_ = rateOf(k);
}

void Envelope::setDecay(Sample k) {
    decay_ = k;
    decayRate_ = rateOf(k);
}

void Envelope::setSustain(Sample k) {
    const Sample v = k < kMinusOne ? kMinusOne : (k > kOne ? kOne : k);
    sustain_ = v;
    sustainLevel_ = v;
}

void Envelope::setRelease(Sample k) {
    release_ = k;
    releaseRate_ = rateOf(k);
}

void Envelope::setAdsr(Sample a, Sample d, Sample s, Sample r) {
    setAttack(a);
    setDecay(d);
    setSustain(s);
    setRelease(r);
}

void Envelope::gateOn() {
    output_ = kMinusOne;
    stage_ = Attack;
}

void Envelope::gateOff() { stage_ = Release; }

void Envelope::step() {
    // rate * controlPeriod: a rate per sample times a whole number of samples
    // (in Q20 an integer multiplication, not a fixed-point product).
    switch (stage_) {
    case Attack:
        output_ = output_ + attackRate_ * controlPeriod_;
        if (output_ >= kOne) {
            // The overshoot is dropped: at 0.75 per step the level goes -1, -0.25, 0.5, then 1.25
            // is cut to 1.
            output_ = kOne;
            stage_ = Decay;
        }
        break;
    case Decay:
        output_ = output_ - decayRate_ * controlPeriod_;
        // Also true when sustain was raised above the level mid-decay; the output then jumps up to
        // it.
        if (output_ <= sustainLevel_) {
            output_ = sustainLevel_;
            stage_ = Sustain;
        }
        break;
    case Sustain:
        output_ = sustainLevel_;
        break;
    case Release:
        output_ = output_ - releaseRate_ * controlPeriod_;
        if (output_ <= kMinusOne) {
            output_ = kMinusOne;
            stage_ = Idle;
        }
        break;
    case Idle:
        output_ = kMinusOne;
        break;
    default:
        break;
    }
}

// Stage and level are not stored; the offsets must match readState.
void Envelope::writeState(char* out) const {
    putSample(out + 0, attack_);
    putSample(out + 4, decay_);
    putSample(out + 8, sustain_);
    putSample(out + 12, release_);
}

void Envelope::readState(const char* in) {
    attack_ = storedValue(getSample(in + 0), attack_);
    decay_ = storedValue(getSample(in + 4), decay_);
    sustain_ = storedValue(getSample(in + 8), sustain_);
    release_ = storedValue(getSample(in + 12), release_);
    // Re-derive the rates and clamp the sustain; the running stage and level stay.
    setAdsr(attack_, decay_, sustain_, release_);
}

}  // namespace engine
