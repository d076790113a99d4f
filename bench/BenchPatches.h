// The patches the engine is measured with, shared by the benchmark and the
// instruction-count harness.
#pragma once

#include <cstring>

#include "engine/Synth.h"

enum class BenchPatch { Defaults, BrightSawTwoFilters, PulseWidthResonantDelay, ReleaseTail };

inline const char* benchPatchName(BenchPatch p) {
    switch (p) {
    case BenchPatch::Defaults: return "defaults";
    case BenchPatch::BrightSawTwoFilters: return "bright-saw";
    case BenchPatch::PulseWidthResonantDelay: return "pulse-pwm-delay";
    case BenchPatch::ReleaseTail: return "release-tail";
    }
    return "?";
}

inline bool benchPatchFromName(const char* name, BenchPatch* p) {
    for (BenchPatch q : {BenchPatch::Defaults, BenchPatch::BrightSawTwoFilters, BenchPatch::PulseWidthResonantDelay,
                         BenchPatch::ReleaseTail}) {
        if (std::strcmp(name, benchPatchName(q)) == 0) {
            *p = q;
            return true;
        }
    }
    return false;
}

// Sets up the patch and starts its note (the release tail starts and
// releases its note; rendering it then runs the decay into silence).
inline void setUpBenchPatch(Synth& synth, BenchPatch patch) {
    synth.setDefaults();
    switch (patch) {
    case BenchPatch::Defaults:
        break;
    case BenchPatch::BrightSawTwoFilters:
        synth.setSecondFilter(1);
        synth.setParam(Cutoff, Sample(0.4f));
        synth.setParam(Resonance, Sample(0.2f));
        synth.setParam(Lfo1ToAmplitude, Sample(0.3f));
        synth.setParam(Lfo2ToCutoff, Sample(0.5f));
        synth.lfo(0)->setRate(Sample(0.6f));
        synth.lfo(1)->setRate(Sample(0.2f));
        synth.oscillator(1)->setTranspose(1536);
        break;
    case BenchPatch::PulseWidthResonantDelay:
        synth.oscillator(0)->setWaveform(Pulse);
        synth.oscillator(1)->setWaveform(Pulse);
        synth.setParam(Env1ToWidth1, Sample(0.8f));
        synth.setParam(Env1ToWidth2, Sample(-0.6f));
        synth.setParam(Resonance, Sample(0.85f));
        synth.setParam(Cutoff, Sample(0.1f));
        synth.setParam(Env2ToCutoff, Sample(0.4f));
        synth.envelope(0)->setAdsr(Sample(-0.5f), Sample(0.6f), Sample(-0.2f), Sample(0.3f));
        synth.envelope(1)->setAdsr(Sample(-0.7f), Sample(0.4f), Sample(0.0f), Sample(0.3f));
        synth.delay()->setLength(11025);
        synth.delay()->setWet(Sample(0.5f));
        synth.delay()->setFeedback(Sample(0.9f));
        break;
    case BenchPatch::ReleaseTail:
        synth.setParam(Cutoff, Sample(-0.3f));
        synth.setParam(Resonance, Sample(0.5f));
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
