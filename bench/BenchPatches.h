// The patches the engine is measured with, shared by the benchmark and the
// instruction-count harness.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/Synth.h"

namespace bench {

using fixed::Q20;
using fixed::Sample;

enum class BenchPatch { Defaults, BrightSawTwoFilters, PulseWidthResonantDelay, ReleaseTail, EverythingOn };

inline const char* benchPatchName(BenchPatch p) {
    switch (p) {
    case BenchPatch::Defaults: return "defaults";
    case BenchPatch::BrightSawTwoFilters: return "bright-saw";
    case BenchPatch::PulseWidthResonantDelay: return "pulse-pwm-delay";
    case BenchPatch::ReleaseTail: return "release-tail";
    case BenchPatch::EverythingOn: return "everything-on";
    }
    return "?";
}

inline bool benchPatchFromName(const char* name, BenchPatch* p) {
    for (BenchPatch q : {BenchPatch::Defaults, BenchPatch::BrightSawTwoFilters, BenchPatch::PulseWidthResonantDelay,
                         BenchPatch::ReleaseTail, BenchPatch::EverythingOn}) {
        if (std::strcmp(name, benchPatchName(q)) == 0) {
            *p = q;
            return true;
        }
    }
    return false;
}

// The control values the panel gives a knob position (the everything-on
// patch is defined by its knob positions): a unipolar knob 0 .. 127 runs
// -1 .. 1, a bipolar one -64 .. 63 gives n / 64, and a level is (v + 1) / 2.
inline float benchKnob(float, int n) { return static_cast<float>(n + n) / 127.0f - 1.0f; }
inline Q20 benchKnob(Q20, int n) { return Q20::fromRaw(static_cast<std::int32_t>(std::int64_t{n} * 2 * Q20::kOneRaw / 127 - Q20::kOneRaw)); }
inline float benchBipolarKnob(float, int n) { return static_cast<float>(n) * 0.015625f; }
inline Q20 benchBipolarKnob(Q20, int n) { return Q20::fromRaw(n * Q20::kOneRaw / 64); }
inline float benchLevel(float v) { return (v + 1.0f) * 0.5f; }
inline Q20 benchLevel(Q20 v) { return Q20::fromRaw((v.raw() + Q20::kOneRaw) / 2); }
inline Sample knobAt(int n) { return benchKnob(Sample{}, n); }
inline Sample bipolarKnobAt(int n) { return benchBipolarKnob(Sample{}, n); }

// Sets up the patch and starts its note (the release tail starts and
// releases its note; rendering it then runs the decay into silence).
inline void setUpBenchPatch(engine::Synth& synth, BenchPatch patch) {
    synth.setDefaults();
    switch (patch) {
    case BenchPatch::Defaults:
        break;
    case BenchPatch::BrightSawTwoFilters:
        synth.setSecondFilter(1);
        synth.setParam(engine::Cutoff, Sample(0.4f));
        synth.setParam(engine::Resonance, Sample(0.2f));
        synth.setParam(engine::Lfo1ToAmplitude, Sample(0.3f));
        synth.setParam(engine::Lfo2ToCutoff, Sample(0.5f));
        synth.lfo(0)->setRate(Sample(0.6f));
        synth.lfo(1)->setRate(Sample(0.2f));
        synth.oscillator(1)->setTranspose(1536);
        break;
    case BenchPatch::PulseWidthResonantDelay:
        synth.oscillator(0)->setWaveform(engine::Pulse);
        synth.oscillator(1)->setWaveform(engine::Pulse);
        synth.setParam(engine::Env1ToWidth1, Sample(0.8f));
        synth.setParam(engine::Env1ToWidth2, Sample(-0.6f));
        synth.setParam(engine::Resonance, Sample(0.85f));
        synth.setParam(engine::Cutoff, Sample(0.1f));
        synth.setParam(engine::Env2ToCutoff, Sample(0.4f));
        synth.envelope(0)->setAdsr(Sample(-0.5f), Sample(0.6f), Sample(-0.2f), Sample(0.3f));
        synth.envelope(1)->setAdsr(Sample(-0.7f), Sample(0.4f), Sample(0.0f), Sample(0.3f));
        synth.delay()->setLength(11025);
        synth.delay()->setWet(Sample(0.5f));
        synth.delay()->setFeedback(Sample(0.9f));
        break;
    case BenchPatch::EverythingOn:
        // Every block at work: both filters resonant and modulated by
        // envelope and LFO, the amplitude LFO, a triangle an octave up on
        // oscillator 2, and a long echo with high feedback. As renderer
        // score: press 30, knob 33 90, knob 34 110, knob 35 20, knob 36 40,
        // knob 38 30, knob 8 110, knob 9 100, knob 40 40, knob 41 115,
        // knob 42 90, press 20, press 24, note 0 45, note 1 45.
        synth.setSecondFilter(1);
        synth.setParam(engine::Cutoff, knobAt(90));
        synth.setParam(engine::Resonance, knobAt(110));
        synth.setParam(engine::Env2ToCutoff, bipolarKnobAt(20));
        synth.setParam(engine::Lfo2ToCutoff, bipolarKnobAt(40));
        synth.setParam(engine::Lfo1ToAmplitude, bipolarKnobAt(30));
        synth.lfo(0)->setRate(knobAt(110));
        synth.lfo(1)->setRate(knobAt(100));
        synth.delay()->setLength(40 * 44100 / 127);
        synth.delay()->setFeedback(benchLevel(knobAt(115)));
        synth.delay()->setWet(benchLevel(knobAt(90)));
        synth.oscillator(1)->setWaveform(engine::Triangle);
        synth.oscillator(1)->setTranspose(1536);
        synth.noteOnOscillator(0, 45);
        synth.noteOnOscillator(1, 45);
        return;
    case BenchPatch::ReleaseTail:
        synth.setParam(engine::Cutoff, Sample(-0.3f));
        synth.setParam(engine::Resonance, Sample(0.5f));
        synth.envelope(0)->setRelease(Sample(-0.4f));
        synth.delay()->setWet(Sample(0.4f));
        synth.delay()->setFeedback(Sample(0.6f));
        break;
    }
    synth.noteOnOscillator(0, 45);
    synth.noteOnOscillator(1, 52);
    if (patch == BenchPatch::ReleaseTail) {
        Sample warmUp[512];
        for (int i = 0; i < 40; ++i) synth.render(warmUp, 512);
        synth.noteOff();
    }
}

}  // namespace bench
