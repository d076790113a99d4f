#include "engine/Synth.h"

#include <string_view>

#include "engine/StateBytes.h"

namespace engine {

namespace {

// The program file's blocks, in file order, are the owners' states.
constexpr int kOwnerStateSize[kProgramCountedBlocks] = {
    Synth::kStateSize,    Oscillator::kStateSize, Oscillator::kStateSize, Envelope::kStateSize,
    Envelope::kStateSize, Filter::kStateSize,     Filter::kStateSize,     Lfo::kStateSize,
    Lfo::kStateSize,      Delay::kStateSize};

constexpr bool blockSizesAreTheOwners() {
    for (int b = 0; b < kProgramCountedBlocks; ++b)
        if (kProgramBlockSize[b] != kOwnerStateSize[b]) return false;
    return true;
}
static_assert(blockSizesAreTheOwners(), "each block holds exactly its owner's state");

// The program layout's name of each stored parameter.
constexpr std::string_view layoutName(SynthParam p) {
    switch (p) {
    case Lfo2ToCutoff: return "lfo2ToCutoff";
    case Lfo1ToAmplitude: return "lfo1ToAmplitude";
    case Env1ToWidth1: return "env1ToWidth1";
    case Env1ToWidth2: return "env1ToWidth2";
    case OscillatorMix: return "oscillatorMix";
    case Volume: return "volume";
    case Cutoff: return "cutoff";
    case Resonance: return "resonance";
    case Env2ToCutoff: return "env2ToCutoff";
    }
    return "";
}

// The synth's state is its block of the file field by field: the stored
// parameters in their order as Sample fields, then the switch.
constexpr bool stateIsTheSynthBlock() {
    const int first = firstProgramFieldOf(BlockSynth) + 1;  // past the count
    const int start = programBlockOffset(BlockSynth);
    for (int i = 0; i < kStoredSynthParamCount; ++i) {
        const ProgramField& f = kProgramFields[first + i];
        if (f.type != FieldSample || f.offset - start != 4 * i || f.name != layoutName(kStoredSynthParams[i]))
            return false;
    }
    const ProgramField& s = kProgramFields[first + kStoredSynthParamCount];
    return s.type == FieldInt && s.offset - start == Synth::kSecondFilterStateOffset &&
           std::string_view(s.name) == "secondFilter" && Synth::kStateSize == kProgramBlockSize[BlockSynth];
}
static_assert(stateIsTheSynthBlock(), "the synth's state is the file's synth block");

// A value as the float synth may store it (boundedFloatSample): a NaN never
// enters, and no magnitude beyond the Q20 range, from which the level and
// cutoff products could overflow. Every Q20 value already is one.
[[maybe_unused]] float bounded(float v, float kept) { return boundedFloatSample(v, kept); }
[[maybe_unused]] Q20 bounded(Q20 v, Q20) { return v; }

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

// True when every Sample field of the image is a value the synth may store
// as it is (bounded gives it back unchanged; a NaN never compares equal).
bool samplesAreStorable(const ProgramImage& image) {
    for (const ProgramField& f : kProgramFields) {
        if (f.type != FieldSample) continue;
        const Sample v = sampleFromBits(image.fieldBits(f));
        if (!(bounded(v, kZero) == v)) return false;
    }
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
    if (Sample* f = field(code)) *f = bounded(value, *f);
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
        *f = bounded(getSample(in + 4 * i), *f);
    }
    // Copied as it is: any value but 0 runs the second filter. A program
    // file's other values load as 1 (the loader makes them so).
    secondFilter_ = getInt(in + kSecondFilterStateOffset);
}

void Synth::applyProgram(const ProgramImage& image, NotePlayerSettings* player) {
    // A program overwrites the stored fields and keeps every running state as
    // it is (so that loading sounds as it always has), but a filter history
    // or a delay line holding something that is not a number would keep the
    // synth silent for good: such a one alone starts again from silence. A
    // filter's reset also retunes it, which its state below replaces.
    for (auto& f : filter_)
        if (!historyIsNumbers(*f)) f->reset();
    if (!lineIsNumbers(*delay_)) delay_->clear();

    // A parsed file holds only numbers within the range. An image from
    // anywhere else is held to the same before any owner takes it: a Sample
    // field that is not a number keeps the value the synth has, a larger one
    // is cut to the range (as the synth's own setters do).
    ProgramImage checked = image;
    if (!samplesAreStorable(image)) {
        const ProgramImage current = programImage(NotePlayerSettings{});
        for (const ProgramField& f : kProgramFields) {
            if (f.type != FieldSample) continue;
            char* at = checked.block(f.block) + (f.offset - programBlockOffset(f.block));
            putSample(at, bounded(sampleFromBits(image.fieldBits(f)), sampleFromBits(current.fieldBits(f))));
        }
    }

    readState(checked.block(BlockSynth));
    oscillator_[0]->readState(checked.block(BlockOscillator1));
    oscillator_[1]->readState(checked.block(BlockOscillator2));
    envelope_[0]->readState(checked.block(BlockEnvelope1));
    envelope_[1]->readState(checked.block(BlockEnvelope2));
    filter_[0]->readState(checked.block(BlockFilter1));
    filter_[1]->readState(checked.block(BlockFilter2));
    lfo_[0]->readState(checked.block(BlockLfo1));
    lfo_[1]->readState(checked.block(BlockLfo2));
    delay_->readState(checked.block(BlockDelay));
    if (player) *player = checked.notePlayer();
}

ProgramImage Synth::programImage(const NotePlayerSettings& player) const {
    ProgramImage image;
    writeState(image.block(BlockSynth));
    oscillator_[0]->writeState(image.block(BlockOscillator1));
    oscillator_[1]->writeState(image.block(BlockOscillator2));
    envelope_[0]->writeState(image.block(BlockEnvelope1));
    envelope_[1]->writeState(image.block(BlockEnvelope2));
    filter_[0]->writeState(image.block(BlockFilter1));
    filter_[1]->writeState(image.block(BlockFilter2));
    lfo_[0]->writeState(image.block(BlockLfo1));
    lfo_[1]->writeState(image.block(BlockLfo2));
    delay_->writeState(image.block(BlockDelay));
    image.setNotePlayer(player);
    return image;
}

}  // namespace engine
