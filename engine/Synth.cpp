#include "engine/Synth.h"

#include "engine/StateBytes.h"
#include "engine/StoredValue.h"
#include "engine/SynthState.h"

namespace engine {

namespace {

// A float is a NaN or an infinity when its exponent bits are all set: tested
// on the bits, which is integer work even on a processor without an FPU (a
// load scans the whole delay line with it).
[[maybe_unused]] bool isNumber(float v) { return (sampleBits(v) & 0x7F800000u) != 0x7F800000u; }
[[maybe_unused]] bool isNumber(Q20) { return true; }

// Whether everything a filter keeps from the samples before would give a
// number. Its next output is formed from its two last inputs and outputs
// with table coefficients, so one sample of silence through a copy says it
// (and the third values kept are never used again). A NaN or an infinity
// there stays in the feedback for good.
bool historyIsNumbers(const Filter& filter) {
    if (kFixedPoint) return true;
    Filter probe = filter;
    const Sample silence[1] = {kZero};
    Sample out[1];
    probe.process(silence, out, 1);
    return isNumber(out[0]);
}

// Whether every cell of the delay line holds a number: a NaN or an infinity
// there comes back with every pass through the feedback.
bool lineIsNumbers(const Delay& delay) {
    if (kFixedPoint) return true;
    const int cells = delay.capacity() > 0 ? delay.capacity() : 1;
    const Sample* line = delay.line();
    for (int i = 0; i < cells; ++i)
        if (!isNumber(line[i])) return false;
    return true;
}

}  // namespace

Synth::Synth(int controlPeriod, int delayCapacity) : countdown_(controlPeriod), controlPeriod_(controlPeriod) {
    delay_ = std::make_unique<Delay>(delayCapacity);
    for (auto& l : lfo_) l = std::make_unique<Lfo>(controlPeriod);
    for (auto& e : envelope_) e = std::make_unique<Envelope>(controlPeriod);
    for (auto& o : oscillator_) o = std::make_unique<Oscillator>();
    for (auto& f : filter_) f = std::make_unique<Filter>();
    setDefaults();
}

Synth::~Synth() {
    for (auto& l : lfo_) l.reset();
    for (auto& e : envelope_) e.reset();
    for (auto& o : oscillator_) o.reset();
    for (auto& f : filter_) f.reset();
    delay_.reset();
}

void Synth::setDefaults() {
    setParam(Lfo2ToCutoff, kZero);
    setParam(Lfo1ToAmplitude, kZero);
    setParam(Env1ToWidth1, kZero);
    setParam(Env1ToWidth2, kZero);
    setParam(OscillatorMix, kHalf);
    setParam(Volume, kOne);
    setParam(Cutoff, kOne);
    setParam(Resonance, kMinusOne);
    setParam(Env2ToCutoff, kZero);
    setSecondFilter(0);
    for (auto& o : oscillator_) o->reset();
    for (auto& e : envelope_) e->reset();
    for (auto& f : filter_) f->reset();
    for (auto& l : lfo_) l->reset();
    delay_->reset();
}

void Synth::render(Sample* buffer, int count) {
    Oscillator& osc1 = *oscillator_[0];
    Oscillator& osc2 = *oscillator_[1];
    Envelope& env1 = *envelope_[0];
    Envelope& env2 = *envelope_[1];
    int remaining = count;
    int offset = 0;
    while (remaining > 0) {
        env1.step();
        env2.step();
        int len = countdown_;
        if (remaining < countdown_) {
            len = remaining;
            remaining = 0;
        } else {
            remaining -= countdown_;
        }

        const Sample e1 = env1.output();
        osc1.setWidth(e1 * env1ToWidth1_);
        osc2.setWidth(e1 * env1ToWidth2_);
        const Sample e = halved(e1 + kOne);  // envelope -1..1 as a level 0..1
        const Sample level = (e + e * (lfo1ToAmplitude_ * lfo_[0]->value())) * volume_;
        osc1.setAmplitude(oneMinusTimesInFloat(oscillatorMix_, level));
        osc2.setAmplitude(level * oscillatorMix_);
        const Sample cut = (env2.output() * env2ToCutoff_ + cutoff_) + lfo2ToCutoff_ * lfo_[1]->value();
        // Filter 2 is tuned even while off, so switching it on takes the
        // current tuning; it is the same as filter 1's.
        filter_[0]->setCutoffResonance(cut, resonance_);
        filter_[1]->tuneLike(*filter_[0]);

        Sample* p = buffer + offset;
        osc1.render(p, p, len, 1);
        osc2.render(p, p, len, 0);
        filter_[0]->process(p, p, len);
        if (secondFilter_) filter_[1]->process(p, p, len);
        delay_->process(p, p, len);

        lfo_[0]->step();
        lfo_[1]->step();
        offset += len;
        countdown_ -= len;
        if (countdown_ <= 0) countdown_ = controlPeriod_;
    }
}

void Synth::noteOnOscillator(int index, int note) {
    if (index < 0 || index > 1) return;  // there are two voices; anything else is no voice
    oscillator_[index]->setNote(note);
    envelope_[index]->gateOn();
}

void Synth::noteOn(int note) {
    oscillator_[0]->setNote(note);
    oscillator_[1]->setNote(note);
    envelope_[0]->gateOn();
    envelope_[1]->gateOn();
}

void Synth::noteOff() {
    envelope_[0]->gateOff();
    envelope_[1]->gateOff();
}

bool Synth::gateOpen(int voice) const {
    if (voice < 0 || voice > 1) return false;
    const int stage = envelope_[voice]->stage();
    return stage == Attack || stage == Decay || stage == Sustain;
}

Sample* Synth::field(SynthParam code) {
    switch (code) {
    case Lfo2ToCutoff: return &lfo2ToCutoff_;
    case Lfo1ToAmplitude: return &lfo1ToAmplitude_;
    case Env1ToWidth1: return &env1ToWidth1_;
    case Env1ToWidth2: return &env1ToWidth2_;
    case OscillatorMix: return &oscillatorMix_;
    case Volume: return &volume_;
    case Cutoff: return &cutoff_;
    case Resonance: return &resonance_;
    case Env2ToCutoff: return &env2ToCutoff_;
    }
    return nullptr;
}

void Synth::setParam(SynthParam code, Sample value) {
    if (Sample* f = field(code)) *f = storedValue(value, *f);
}

Sample Synth::param(SynthParam code) const {
    const Sample* f = const_cast<Synth*>(this)->field(code);
    return f ? *f : kZero;
}

void Synth::writeState(char* out) const {
    for (int i = 0; i < kStoredSynthParamCount; ++i) putSample(out + 4 * i, param(kStoredSynthParams[i]));
    putInt(out + kSecondFilterStateOffset, secondFilter_);
}

void Synth::readState(const char* in) {
    for (int i = 0; i < kStoredSynthParamCount; ++i) {
        Sample* f = field(kStoredSynthParams[i]);
        *f = storedValue(getSample(in + 4 * i), *f);
    }
    // Copied as it is: any value but 0 runs the second filter. A program
    // file's other values load as 1 (the loader makes them so).
    secondFilter_ = getInt(in + kSecondFilterStateOffset);
}

SynthState Synth::storedState() const {
    SynthState state;
    writeState(state.synth);
    for (int i = 0; i < 2; ++i) {
        oscillator_[i]->writeState(state.oscillator[i]);
        envelope_[i]->writeState(state.envelope[i]);
        filter_[i]->writeState(state.filter[i]);
        lfo_[i]->writeState(state.lfo[i]);
    }
    delay_->writeState(state.delay);
    return state;
}

void Synth::setStoredState(const SynthState& state) {
    // The stored fields are overwritten and every running state is kept as
    // it is (so that loading sounds as it always has), but a filter history
    // or a delay line holding something that is not a number would keep the
    // synth silent for good: such a one alone starts again from silence. A
    // filter's reset also retunes it, which its state below replaces. Each
    // block lets in only values it may store (storedValue), so a state from
    // anywhere is held to the same bounds as the setters.
    for (auto& f : filter_)
        if (!historyIsNumbers(*f)) f->reset();
    if (!lineIsNumbers(*delay_)) delay_->clear();

    readState(state.synth);
    for (int i = 0; i < 2; ++i) {
        oscillator_[i]->readState(state.oscillator[i]);
        envelope_[i]->readState(state.envelope[i]);
        filter_[i]->readState(state.filter[i]);
        lfo_[i]->readState(state.lfo[i]);
    }
    delay_->readState(state.delay);
}

}  // namespace engine
