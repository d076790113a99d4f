// The whole sound engine: two oscillators into filter 1 (and filter 2 in
// series when switched on) into the delay; envelope 1 and LFO 1 shape the
// level and pulse widths, envelope 2 and LFO 2 the cutoff. Modulation runs
// once per control step; audio is rendered in place, in sub-blocks that never
// cross a control-step boundary.
#pragma once

#include <memory>

#include "engine/Delay.h"
#include "engine/Envelope.h"
#include "engine/Filter.h"
#include "engine/Lfo.h"
#include "engine/Oscillator.h"
#include "engine/Sample.h"

namespace engine {

struct SynthState;

enum SynthParam : int {
    Lfo2ToCutoff = 0,
    Lfo1ToAmplitude = 1,
    Env1ToWidth1 = 2,
    Env1ToWidth2 = 3,
    OscillatorMix = 4,
    Volume = 5,
    Cutoff = 6,
    Resonance = 7,
    Env2ToCutoff = 8,
};
inline constexpr int kSynthParamCount = 9;

// The parameters the synth stores, in the order of its state; the
// second-filter switch follows them.
inline constexpr SynthParam kStoredSynthParams[] = {
    Volume, Cutoff, Resonance, Env2ToCutoff, OscillatorMix, Env1ToWidth1, Env1ToWidth2, Lfo1ToAmplitude, Lfo2ToCutoff,
};
inline constexpr int kStoredSynthParamCount =
    static_cast<int>(sizeof kStoredSynthParams / sizeof kStoredSynthParams[0]);

class Synth {
public:
    // Four bytes a stored value: the parameters, then the switch.
    static constexpr int kSecondFilterStateOffset = 4 * kStoredSynthParamCount;
    static constexpr int kStateSize = kSecondFilterStateOffset + 4;

    Synth(int controlPeriod, int delayCapacity);
    ~Synth();
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    void setDefaults();

    // Writes count samples into buffer; count <= 0 does nothing.
    void render(Sample* buffer, int count);

    void noteOnOscillator(int index, int note);  // index 0: oscillator 1 with envelope 1
    void noteOn(int note);
    void noteOff();
    // Whether voice i (0 or 1, as noteOnOscillator counts them) is held: its
    // envelope is in attack, decay or sustain. False for any other i.
    bool gateOpen(int voice) const;

    // A code outside 0..8 is ignored. The value is stored unchecked, with the
    // float program's two exceptions that keep every product a number: a NaN
    // is ignored, and a magnitude beyond the Q20 range (2048) is cut to it.
    void setParam(SynthParam code, Sample value);
    Sample param(SynthParam code) const;           // 0 for a code outside 0..8
    void setSecondFilter(int on) { secondFilter_ = on != 0 ? 1 : 0; }
    int secondFilter() const { return secondFilter_; }

    // Component i (0 or 1); null for any other i.
    Oscillator* oscillator(unsigned i) const { return i < 2 ? oscillator_[i].get() : nullptr; }
    Envelope* envelope(unsigned i) const { return i < 2 ? envelope_[i].get() : nullptr; }
    Filter* filter(unsigned i) const { return i < 2 ? filter_[i].get() : nullptr; }
    Lfo* lfo(unsigned i) const { return i < 2 ? lfo_[i].get() : nullptr; }
    Delay* delay() const { return delay_.get(); }

    int countdown() const { return countdown_; }
    int controlPeriod() const { return controlPeriod_; }

    // The stored parameters (kStoredSynthParams) and then the second-filter
    // switch, little-endian. readState stores the parameters as setParam
    // does and the switch as it is (any value but 0 runs the second filter).
    void writeState(char* out) const;  // kStateSize bytes
    void readState(const char* in);

    // The stored state of the synth and of every block (engine/SynthState.h),
    // which a program carries. Whoever keeps it elsewhere (a file, a slot in
    // the browser) converts it there and back without touching the synth; a
    // caller that serialises its calls with the audio thread then excludes
    // render only while taking or setting it. Neither allocates.
    //
    // setStoredState overwrites the stored fields and keeps the running
    // state, except that a filter history or delay line holding something
    // that is not a number (which would silence the synth for good) starts
    // again from silence. A Sample value the synth may not store as it is
    // (see setParam) keeps the synth's value, or is cut to the range.
    SynthState storedState() const;
    void setStoredState(const SynthState& state);

private:
    friend struct EngineTestAccess;  // lets the tests set running state directly

    Sample* field(SynthParam code);

    std::unique_ptr<Oscillator> oscillator_[2];
    std::unique_ptr<Envelope> envelope_[2];  // 1: level and pulse width; 2: cutoff
    std::unique_ptr<Filter> filter_[2];
    std::unique_ptr<Lfo> lfo_[2];            // 1: level (tremolo); 2: cutoff
    std::unique_ptr<Delay> delay_;
    Sample volume_;
    Sample cutoff_;
    Sample resonance_;
    Sample env2ToCutoff_;
    Sample oscillatorMix_;  // oscillator 1 gets 1 - mix, oscillator 2 gets mix
    Sample env1ToWidth1_;
    Sample env1ToWidth2_;
    Sample lfo1ToAmplitude_;
    Sample lfo2ToCutoff_;
    int secondFilter_;   // 1 when filter 2 runs after filter 1
    int countdown_;      // samples left until the next control step, 1..controlPeriod
    int controlPeriod_;  // samples per control step
};

}  // namespace engine
