// Everything a synth keeps from one sound to the next, as its blocks give it:
// each owner's state bytes (writeState), in the order the synth holds them.
// Nothing of the running state (phases, histories, the delay line, the
// stages of the envelopes) is in here.
#pragma once

#include "engine/Delay.h"
#include "engine/Envelope.h"
#include "engine/Filter.h"
#include "engine/Lfo.h"
#include "engine/Oscillator.h"
#include "engine/Synth.h"

namespace engine {

struct SynthState {
    char synth[Synth::kStateSize];                 // the nine parameters and the second-filter switch
    char oscillator[2][Oscillator::kStateSize];  // oscillator 1 and 2
    char envelope[2][Envelope::kStateSize];      // envelope 1 and 2
    char filter[2][Filter::kStateSize];          // filter 1 and 2
    char lfo[2][Lfo::kStateSize];                // LFO 1 and 2
    char delay[Delay::kStateSize];
};

}  // namespace engine
